/*
 * Checks that installing the German texts changes Qt's button labels, shortcut names and default
 * locale.
 */
#include "app/GermanTexts.h"

#include <QApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

// Whatever the machine's locale: Qt's own buttons and shortcut names are German.
TEST(GermanTexts, QtStandardButtonsAndShortcutNamesAreGerman)
{
    // Needs a running application object, which is dereferenced here.
    ASSERT_TRUE(InstallGermanQtTexts(*QCoreApplication::instance()));
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText), "Strg+S");
    EXPECT_EQ(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Tab).toString(QKeySequence::NativeText), "Strg+Umschalt+Tab");
    QMessageBox box(QMessageBox::Question, "Frage", "Text", QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Abbrechen");
    // The ampersand marks J as the button's access key and is part of the text.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Ja");
    EXPECT_EQ(QLocale().language(), QLocale::German);
}
