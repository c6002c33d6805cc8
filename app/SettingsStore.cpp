/*
 * Carries settings between the settings file and the program in pairs of a reader and a writer,
 * which must agree on section and key names. Values go straight between file and caller; nothing
 * is kept here between calls. Both kinds of window share one pair of bounds helpers, where reading
 * also forces the stored numbers onto the present screen. Lists of databases and child windows are
 * written by erasing the old entries first, so a shorter list leaves no stale ones behind.
 */
#include "app/SettingsStore.h"

#include "core/SettingsFile.h"
#include "core/ValueFormat.h"

#include <algorithm>
#include <map>

namespace {
// Names as they stand in the file: changing one here cuts off what was stored under the old name.
const QString Allgemein = QStringLiteral("Allgemein");
const QString Can = QStringLiteral("CAN");
const QString AppliFenster = QStringLiteral("AppliFenster");
const QString MdiFormular = QStringLiteral("MDIFormular");
const QString Datenbanken = QStringLiteral("Datenbanken");
const QString Datei = QStringLiteral("Datei");

// How much of a window must lie on the screen: a strip of it (a child window, which can
// be fetched back through the "Fenster" menu), or all of it (the main window, whose title
// bar is the only way to move it).
enum class TOnScreen { Strip, Whole };

// Stored bounds may hold anything, up to the integer limits. They are taken in 64 bits:
// the size is made no larger than `screen` (then raised to `minimumSize`), and the window
// is placed so that a strip of it, or all of it, lies on the screen.
QRect ReadBounds(const TSettingsFile& file, const QString& section, const QRect& screen, TOnScreen onScreen,
                 const QSize& minimumSize = {})
{
    static constexpr int64_t Strip = 32;
    const auto read = [&](const char* key) { return int64_t(file.ReadInteger(section, QLatin1String(key), 0)); };
    // Places one axis; x and y are worked out alike. In a screen 800 wide from 0, a strip window
    // 300 wide stored at 5000 lands at 768, and one stored at -5000 at -268, each with 32 pixels
    // showing.
    const auto place = [onScreen](int64_t pos, int64_t size, int64_t start, int64_t length) {
        const int64_t kept = onScreen == TOnScreen::Whole ? size : Strip;
        // The max covers a window smaller than the strip: at size 0 the lowest position is
        // `start`, not 32 beyond it. For a whole window the two sizes cancel out and leave
        // `start`.
        const int64_t lowest = start + kept - std::max(size, kept);
        // The lower limit is applied last and so wins when the window is larger than the screen:
        // 1200 on 1000 gives an upper limit of -200, and the window starts at `start`.
        return int(std::max(lowest, std::min(pos, start + length - kept)));
    };
    // The minimum is applied after the clamp, so it may exceed the screen. The default QSize is -1
    // by -1, which changes nothing here.
    const int64_t width = std::max<int64_t>(std::clamp<int64_t>(read("Breite"), 0, screen.width()), minimumSize.width());
    const int64_t height = std::max<int64_t>(std::clamp<int64_t>(read("Hoehe"), 0, screen.height()), minimumSize.height());
    return QRect(place(read("XPos"), width, screen.x(), screen.width()), place(read("YPos"), height, screen.y(), screen.height()),
                 int(width), int(height));
}

void WriteBounds(TSettingsFile& file, const QString& section, const QRect& bounds)
{
    file.WriteInteger(section, QStringLiteral("XPos"), bounds.x());
    file.WriteInteger(section, QStringLiteral("YPos"), bounds.y());
    file.WriteInteger(section, QStringLiteral("Breite"), bounds.width());
    file.WriteInteger(section, QStringLiteral("Hoehe"), bounds.height());
}

// Any suffix counts, not only a number. Reading and erasing share this test, so whatever is read
// as a child window is also cleared before the next save.
bool IsChildWindowSection(const QString& section)
{
    return section.startsWith(MdiFormular, Qt::CaseInsensitive);
}
}

void ReadProgramSettings(const TSettingsFile& file, TSettings& settings)
{
    // The last argument of each read is the fallback; listen only falls back to true.
    settings.Lizenz = file.ReadBool(Allgemein, QStringLiteral("Lizenz"), true);
    settings.DongleSerienNr = file.ReadString(Allgemein, QStringLiteral("DongleSerienNr"), QString());
    settings.BaudIdx = file.ReadInteger(Can, QStringLiteral("BaudIdx"), 3);
    settings.ListenOnly = file.ReadBool(Can, QStringLiteral("ListenOnly"), true);
    settings.RxRefresh = file.ReadInteger(Allgemein, QStringLiteral("RxRefresh"), 0);
    settings.RxASCIIAnzeige = file.ReadBool(Allgemein, QStringLiteral("RxASCIIAnzeige"), false);
    settings.VirtuelleBusse = file.ReadBool(Can, QStringLiteral("VirtuelleBusse"), false);
}

void WriteProgramSettings(TSettingsFile& file, const TSettings& settings)
{
    // Sections and keys mirror ReadProgramSettings; a setting added to one must be added to the
    // other.
    file.WriteBool(Allgemein, QStringLiteral("Lizenz"), settings.Lizenz);
    file.WriteString(Allgemein, QStringLiteral("DongleSerienNr"), settings.DongleSerienNr);
    file.WriteInteger(Can, QStringLiteral("BaudIdx"), settings.BaudIdx);
    file.WriteBool(Can, QStringLiteral("ListenOnly"), settings.ListenOnly);
    file.WriteInteger(Allgemein, QStringLiteral("RxRefresh"), settings.RxRefresh);
    file.WriteBool(Allgemein, QStringLiteral("RxASCIIAnzeige"), settings.RxASCIIAnzeige);
    file.WriteBool(Can, QStringLiteral("VirtuelleBusse"), settings.VirtuelleBusse);
}

QRect ReadMainWindowBounds(const TSettingsFile& file, const QSize& minimumSize, const QRect& screen)
{
    return ReadBounds(file, AppliFenster, screen, TOnScreen::Whole, minimumSize);
}

void WriteMainWindowBounds(TSettingsFile& file, const QRect& bounds)
{
    WriteBounds(file, AppliFenster, bounds);
}

QStringList ReadDatabasePaths(const TSettingsFile& file)
{
    // Sorted by number, not by text or place in the file: "Datei10" comes after "Datei2".
    std::map<int, QString> byNumber;
    for (const QString& line : file.ReadSectionValues(Datenbanken)) {
        const QString key = line.left(line.indexOf(QLatin1Char('=')));
        bool ok = false;
        // "Datei" without a number, or with other text behind it, leaves `ok` false, as does a
        // foreign key.
        const int number = key.startsWith(Datei, Qt::CaseInsensitive) ? key.mid(Datei.size()).toInt(&ok) : 0;
        // emplace keeps the first entry of a number, so "Datei01" after "Datei1" is passed over.
        if (ok && number > 0)
            byNumber.emplace(number, file.ReadString(Datenbanken, key, QString()));
    }
    QStringList paths;
    // Entries without a path are dropped here, so the list can be shorter than the numbering.
    for (const auto& [number, path] : byNumber)
        if (!path.isEmpty())
            paths.append(path);
    return paths;
}

void WriteDatabasePaths(TSettingsFile& file, const QStringList& paths)
{
    // Without this, going from three files to two would leave "Datei3" to be loaded again.
    file.EraseSection(Datenbanken);
    for (qsizetype n = 0; n < paths.size(); ++n)
        file.WriteString(Datenbanken, Datei + QString::number(n + 1), paths[n]);
}

QList<TChildWindowRecord> ReadChildWindowRecords(const TSettingsFile& file, const QSize& screen, qsizetype* skipped)
{
    QStringList sections = file.ReadSections();
    sections.removeIf([](const QString& section) { return !IsChildWindowSection(section); });
    // Must come before the resize, which loses the count: 300 sections give 44 skipped.
    if (skipped)
        *skipped = std::max<qsizetype>(0, sections.size() - MaxChildWindows);
    // The min keeps resize from padding a shorter list with empty names.
    sections.resize(std::min(sections.size(), MaxChildWindows));
    QList<TChildWindowRecord> records;
    // Backwards through the sections that were kept, not through the whole file.
    for (auto section = sections.crbegin(); section != sections.crend(); ++section)
        records.append({file.ReadString(*section, QStringLiteral("Typ"), QString()),
                        ReadBounds(file, *section, QRect(QPoint(0, 0), screen), TOnScreen::Strip), file.ReadSectionValues(*section)});
    return records;
}

void WriteChildWindowRecords(TSettingsFile& file, const QList<TChildWindowRecord>& records)
{
    // Erases the sections beyond the restore limit too, and any whose suffix the new numbering
    // would not reuse.
    for (const QString& section : file.ReadSections())
        if (IsChildWindowSection(section))
            file.EraseSection(section);

    for (qsizetype n = 0; n < records.size(); ++n) {
        const TChildWindowRecord& record = records[n];
        const QString section = MdiFormular + QString::number(n);
        file.WriteString(section, QStringLiteral("Typ"), record.Typ);
        WriteBounds(file, section, record.Bounds);
        for (const QString& line : record.State) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals <= 0)
                continue;   // no name to write it under
            const QString name = line.left(equals);
            // Looked up by name instead of cut from this line: with "A=1" and "A=2" in the state,
            // both rounds write 1.
            file.WriteString(section, name, ReadStringValue(record.State, name, QString()));
        }
    }
}
