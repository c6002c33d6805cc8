#pragma once

#include "databases/Dbc.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <vector>

struct TDbcFile {
    QString Path;
    TDbcDatabase Database;
};

// The DBC files the user loaded, in loading order. Where two files define the same
// identifier, the later file's message counts. Messages keep their address while their
// file stays loaded; Clear() invalidates every pointer handed out.
class TSignalDatabase {
public:
    // Reads one more file. On failure everything loaded stays as it was and `error` says
    // why in German; on success `notes` gets the log lines (what was read, what was replaced).
    bool AddFile(const QString& path, QString& error, QStringList& notes);
    void Clear();

    bool IsEmpty() const { return Files.empty(); }
    QStringList FilePaths() const;
    const TDbcMessage* FindMessage(quint32 id, bool extended) const;
    // The message of that name that counts; null when no loaded file has one.
    const TDbcMessage* FindMessageByName(const QString& name) const;
    // Every message that counts, in file order and then in the order of its file.
    QList<const TDbcMessage*> Messages() const;

private:
    static quint32 Key(quint32 id, bool extended) { return extended ? id | 0x80000000u : id; }

    std::vector<std::unique_ptr<TDbcFile>> Files;
    QHash<quint32, const TDbcMessage*> ById;
};
