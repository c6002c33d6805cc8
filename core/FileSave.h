#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <string>

// Whether a save makes the folder it goes into. Only the program's own settings make
// theirs (the user's configuration folder); a file the user named goes where the user said
// or nowhere.
enum class TMissingFolder { Refuse, Make };

// Replaces a file only when its new content reached the disk whole; on any failure the
// old file stays as it was. QSaveFile alone is not enough: Qt 6.4's commit() reports
// success when only the last write of its buffer failed (a full disk), so the buffer is
// flushed and checked before the rename.
class TFileSave {
public:
    explicit TFileSave(const QString& path, TMissingFolder folder = TMissingFolder::Refuse);

    bool Open();
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& data) { return Write(data.constData(), data.size()); }
    // Writes over bytes already written from `offset` on; later writes still append.
    bool Overwrite(qint64 offset, const std::string& data);
    bool Commit();

    // Why the save failed, one German sentence; empty while nothing failed.
    QString ErrorText() const { return Error; }

private:
    bool Fail();

    QSaveFile File;
    TMissingFolder Folder;
    QString Error;
    bool Failed = false;
};

enum class TFileAccess { Read, Write };

// Why reading or writing a file failed, one German sentence for the system's error
// number; Qt's own texts would be English.
QString FileErrorText(int error, TFileAccess access);
// The error number of a QFile call that just failed: errno (cleared before the call), or
// EISDIR where Qt refused a folder without a system call failing.
int FailedFileError(const QString& fileName);

// Writes `content` as the whole new file at `path`; false leaves the old file whole.
bool SaveFileWhole(const QString& path, const QByteArray& content, QString* errorText = nullptr,
                   TMissingFolder folder = TMissingFolder::Refuse);

// The German message box text for a file that could not be saved.
QString SaveErrorMessage(const QString& path, const QString& errorText);
