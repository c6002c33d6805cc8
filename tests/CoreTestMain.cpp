#include <QCoreApplication>
#include <gtest/gtest.h>

// For tests of widget-free code: an event loop, no GUI.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
