#pragma once

#include "tests/TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A test with its files in a temporary folder of its own.
class FileFolderTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return Folder.filePath(name); }
    QString Write(const QString& name, const QByteArray& content) const { return WriteTestFile(Path(name), content); }

    QTemporaryDir Folder;
};
