#include "core/FileSave.h"

#include <QDir>
#include <QFileInfo>

TFileSave::TFileSave(const QString& path) : File(path) {}

bool TFileSave::Open()
{
    // A folder that does not exist yet (the user's configuration folder) is made.
    QDir().mkpath(QFileInfo(File.fileName()).absolutePath());
    return File.open(QIODevice::WriteOnly) || Fail();
}

bool TFileSave::Write(const char* data, qint64 size)
{
    if (Failed || !File.isOpen())
        return false;
    return File.write(data, size) == size || Fail();
}

bool TFileSave::Commit()
{
    if (Failed || !File.isOpen())
        return false;
    if (!File.flush() || File.error() != QFileDevice::NoError)
        return Fail();
    return File.commit() || Fail();
}

bool TFileSave::Fail()
{
    if (!Failed)
        Error = File.errorString();
    Failed = true;
    if (File.isOpen())
        File.cancelWriting();
    return false;
}

bool SaveFileWhole(const QString& path, const QByteArray& content, QString* errorText)
{
    TFileSave file(path);
    const bool saved = file.Open() && file.Write(content) && file.Commit();
    if (!saved && errorText)
        *errorText = file.ErrorText();
    return saved;
}
