/*
 * Writes a file through a QSaveFile, so the new content goes to a temporary file that takes the
 * old one's place only at the commit. The calls run in the order open, write, commit, and each
 * clears errno first so that a failure can be told by its own cause. The first failure is final:
 * it fixes the error text, cancels the writing and makes the later steps return false.
 */
#include "core/FileSave.h"

#include <QFileInfo>
#include <cerrno>
#include <filesystem>

QString FileErrorText(int error, TFileAccess access)
{
    const bool reading = access == TFileAccess::Read;
    switch (error) {
    case ENOSPC:
        return QStringLiteral("Kein Speicherplatz mehr auf dem Datenträger.");
    case EDQUOT:
        return QStringLiteral("Das Speicherkontingent ist erschöpft.");
    case EACCES:
    case EPERM:
        return reading ? QStringLiteral("Keine Leseberechtigung.") : QStringLiteral("Keine Schreibberechtigung.");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOENT:
        // Writing creates the file, so only its folder can be missing.
        return reading ? QStringLiteral("Die Datei ist nicht vorhanden.") : QStringLiteral("Der Ordner ist nicht vorhanden.");
    case ENOTDIR:
        return QStringLiteral("Der Ordner ist nicht vorhanden.");
    case EISDIR:
        return QStringLiteral("Der Name gehört zu einem Ordner.");
    default:
        return reading ? QStringLiteral("Lesefehler.") : QStringLiteral("Schreibfehler.");
    }
}

int FailedFileError(const QString& fileName)
{
    return errno == 0 && QFileInfo(fileName).isDir() ? EISDIR : errno;
}

TFileSave::TFileSave(const QString& path, TMissingFolder folder) : File(path), Folder(folder) {}

bool TFileSave::Open()
{
    // When a folder cannot be made, its reason is the one to tell, not the missing folder's.
    if (Folder == TMissingFolder::Make) {
        const QByteArray folder = QFile::encodeName(QFileInfo(File.fileName()).absolutePath());
        std::error_code made;
        std::filesystem::create_directories(folder.toStdString(), made);
        if (made) {
            // Fail() takes its reason from errno, so the error code is put there by hand.
            errno = made.value();
            return Fail();
        }
    }
    errno = 0;
    return File.open(QIODevice::WriteOnly) || Fail();
}

bool TFileSave::Write(const char* data, qint64 size)
{
    if (Failed || !File.isOpen())
        return false;
    errno = 0;
    // A short write counts as a failure too, since part of the content would be missing.
    return File.write(data, size) == size || Fail();
}

bool TFileSave::Overwrite(qint64 offset, const std::string& data)
{
    if (Failed || !File.isOpen())
        return false;
    // The position is kept and restored, because otherwise the next Write would continue behind
    // the overwritten bytes instead of at the end.
    const qint64 end = File.pos();
    errno = 0;
    return (File.seek(offset) && File.write(data.data(), qint64(data.size())) == qint64(data.size()) && File.seek(end)) || Fail();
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

// Returns false in every case so that callers can end with "|| Fail()". The text is made before
// cancelWriting(), which could change errno.
bool TFileSave::Fail()
{
    if (!Failed)
        Error = FileErrorText(FailedFileError(File.fileName()), TFileAccess::Write);
    Failed = true;
    if (File.isOpen())
        File.cancelWriting();
    return false;
}

bool SaveFileWhole(const QString& path, const QByteArray& content, QString* errorText, TMissingFolder folder)
{
    TFileSave file(path, folder);
    // The first step that fails skips the rest; without a commit the temporary file is discarded
    // when `file` goes out of scope.
    const bool saved = file.Open() && file.Write(content) && file.Commit();
    if (!saved && errorText)
        *errorText = file.ErrorText();
    return saved;
}

QString SaveErrorMessage(const QString& path, const QString& errorText)
{
    // Both texts go in with one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    return QStringLiteral("Datei \"%1\" kann nicht geschrieben werden.\n%2").arg(path, errorText);
}
