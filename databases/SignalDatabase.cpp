/*
 * Keeps the loaded DBC files together with an index from identifier to the message that currently
 * counts for it. Loading a file points its identifiers at its own messages, so later definitions
 * win, while replaced messages stay stored in their file. Lookups by name and the full listing
 * therefore walk the files and keep only messages that the index still points to.
 */
#include "databases/SignalDatabase.h"

#include <QFileInfo>

namespace {

// Upper case is applied to the digits alone, so 0x1a reads "0x1A" and the prefix stays small.
QString IdText(const TDbcMessage& message)
{
    return QStringLiteral("0x") + QString::number(message.Id, 16).toUpper();
}

qsizetype SignalCount(const TDbcDatabase& database)
{
    qsizetype count = 0;
    for (const TDbcMessage& message : database.Messages)
        count += message.Signals.size();
    return count;
}

} // namespace

bool TSignalDatabase::AddFile(const QString& path, QString& error, QStringList& notes)
{
    // Held by pointer so that the messages, whose addresses go into the index, do not move when
    // Files grows.
    auto file = std::make_unique<TDbcFile>();
    file->Path = path;
    if (!ReadDbcFile(path, file->Database, error))
        return false;
    const QString fileName = QFileInfo(path).fileName();
    notes.append(QStringLiteral("Datenbank \"%1\" geladen: %2 Nachrichten, %3 Signale.")
                     .arg(fileName)
                     .arg(file->Database.Messages.size())
                     .arg(SignalCount(file->Database)));
    for (const TDbcMessage& message : file->Database.Messages) {
        // operator[] creates a null entry for a new key, so a non-null slot means that an earlier
        // message is being replaced, be it from another file or from this one.
        const TDbcMessage*& slot = ById[Key(message.Id, message.Extended)];
        if (slot != nullptr)
            notes.append(QStringLiteral("Datenbank \"%1\": Nachricht %2 \"%3\" ersetzt die früher geladene Nachricht \"%4\".")
                             .arg(fileName, IdText(message), message.Name, slot->Name));
        slot = &message;
    }
    Files.push_back(std::move(file));
    return true;
}

void TSignalDatabase::Clear()
{
    // The index goes first, as its pointers lead into the files.
    ById.clear();
    Files.clear();
}

QStringList TSignalDatabase::FilePaths() const
{
    QStringList paths;
    for (const auto& file : Files)
        paths.append(file->Path);
    return paths;
}

const TDbcMessage* TSignalDatabase::FindMessage(quint32 id, bool extended) const
{
    return ById.value(Key(id, extended), nullptr);
}

const TDbcMessage* TSignalDatabase::FindMessageByName(const QString& name) const
{
    // Searches the newest file first. Comparing addresses skips a message of that name whose
    // identifier has since been taken over by another.
    for (auto file = Files.rbegin(); file != Files.rend(); ++file) {
        for (const TDbcMessage& message : (*file)->Database.Messages) {
            if (message.Name == name && FindMessage(message.Id, message.Extended) == &message)
                return &message;
        }
    }
    return nullptr;
}

QList<const TDbcMessage*> TSignalDatabase::Messages() const
{
    QList<const TDbcMessage*> counting;
    for (const auto& file : Files) {
        for (const TDbcMessage& message : file->Database.Messages) {
            if (FindMessage(message.Id, message.Extended) == &message)
                counting.append(&message);
        }
    }
    return counting;
}
