#include "core/FileSave.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace {

// The reason in the program's language; Qt's own texts would be English.
QString ReasonText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("Kein Speicherplatz mehr auf dem Datenträger.");
    case EDQUOT:
        return QStringLiteral("Das Speicherkontingent ist erschöpft.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Keine Schreibberechtigung.");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Der Ordner ist nicht vorhanden.");
    case EISDIR:
        return QStringLiteral("Der Name gehört zu einem Ordner.");
    default:
        return QStringLiteral("Schreibfehler.");
    }
}

} // namespace

TFileSave::TFileSave(const QString& path) : File(path) {}

bool TFileSave::Open()
{
    // A folder that does not exist yet (the user's configuration folder) is made.
    QDir().mkpath(QFileInfo(File.fileName()).absolutePath());
    errno = 0;
    return File.open(QIODevice::WriteOnly) || Fail();
}

bool TFileSave::Write(const char* data, qint64 size)
{
    if (Failed || !File.isOpen())
        return false;
    errno = 0;
    return File.write(data, size) == size || Fail();
}

bool TFileSave::Commit()
{
    if (Failed || !File.isOpen())
        return false;
    errno = 0;
    if (!File.flush() || File.error() != QFileDevice::NoError)
        return Fail();
    return File.commit() || Fail();
}

bool TFileSave::Fail()
{
    // errno still holds what the failed system call said; Qt refuses a folder itself.
    if (!Failed)
        Error = ReasonText(errno == 0 && QFileInfo(File.fileName()).isDir() ? EISDIR : errno);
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

QString SaveErrorMessage(const QString& path, const QString& errorText)
{
    return QStringLiteral("Datei \"%1\" kann nicht geschrieben werden.\n%2").arg(path, errorText);
}
