/*
 * Mounts a size-limited tmpfs over a temporary directory of its own and takes it away again on
 * destruction. A test first checks for the mount with the skip macro, then saves to paths inside
 * it after filling it up or remounting it read-only. The mount options are kept because the
 * remount passes them again.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/mount.h>
#include <unistd.h>

// A small tmpfs mounted for one test, so that saves meet a real full or read-only file
// system. Mounting needs root; elsewhere Mounted() is false and Reason() says why.
class TSmallDisk {
public:
    explicit TSmallDisk(const char* size = "256k")
    {
        if (geteuid() != 0) {
            Why = QStringLiteral("needs root to mount a small tmpfs");
            return;
        }
        const QByteArray where = QFile::encodeName(Folder.path());
        Options = QByteArray("size=") + size;
        if (mount("tmpfs", where.constData(), "tmpfs", 0, Options.constData()) != 0) {
            Why = QStringLiteral("mounting a tmpfs failed (no CAP_SYS_ADMIN?)");
            return;
        }
        IsMounted = true;
    }

    ~TSmallDisk()
    {
        // Runs before Folder is destroyed, so the directory is no longer a mount point when it is
        // removed. MNT_DETACH works even while files are open.
        if (IsMounted)
            umount2(QFile::encodeName(Folder.path()).constData(), MNT_DETACH);
    }

    bool Mounted() const { return IsMounted; }
    const QString& Reason() const { return Why; }
    QString FilePath(const QString& name) const { return QDir(Folder.path()).filePath(name); }

    // Takes every byte that is left.
    void Fill() const
    {
        QFile filler(FilePath(QStringLiteral("fuellung")));
        // Unbuffered, so that a full disk shows in the result of write() at once.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
        while (filler.write("x", 1) == 1) {}
    }

    // Linux refuses this while a file there is open for writing; the result is then false.
    bool MakeReadOnly() const
    {
        return mount("tmpfs", QFile::encodeName(Folder.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                     Options.constData()) == 0;
    }

private:
    QTemporaryDir Folder;
    QByteArray Options;
    QString Why;
    bool IsMounted = false;
};

// GTEST_SKIP returns from the enclosing function, so this belongs in the test body itself.
#define SKIP_WITHOUT_SMALL_DISK(disk) \
    if (!(disk).Mounted()) \
        GTEST_SKIP() << (disk).Reason().toStdString()
