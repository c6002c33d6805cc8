/*
 * Holds the table of trace formats and answers from it what is asked about them: names, dialog
 * filters, the format for a file name and the reader for a file's content. OpenTrace reads the
 * head once, lets the rows' Recognizes judge it, then has the chosen reader open the file itself
 * with the same head. The order of the rows counts, since the searches take the first row that
 * fits. The rest is what readers share: the counts of skipped places, the first malformed one and
 * the German texts about them.
 */
#include "traces/TraceFormat.h"

#include "traces/AscTrace.h"
#include "traces/BlfTrace.h"
#include "traces/CanLogTrace.h"
#include "traces/CandumpTrace.h"
#include "traces/CsvTrace.h"
#include "core/FileSave.h"
#include "core/TableText.h"
#include "traces/TrcTrace.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <iterator>

namespace {

constexpr qsizetype ShownLength = 80;

// Gives each reader class a plain function of one common type, which a row of the table can point
// to.
template <typename T>
std::unique_ptr<TTraceReader> MakeReader()
{
    return std::make_unique<T>();
}

template <typename T>
std::unique_ptr<TTraceWriter> MakeWriter()
{
    return std::make_unique<T>();
}

// CAN-Log and CSV share the extension "csv"; CAN-Log has no writer, so a name ending in .csv is
// saved as CSV. The last two flags are Fallback and Recordable, false where a row leaves them out.
const TTraceFormatInfo Formats[] = {
    {TTraceFormat::Candump, "candump-Log", "log", IsCandumpTrace, MakeReader<TCandumpReader>, MakeWriter<TCandumpWriter>, true, true},
    {TTraceFormat::CanLog, "CAN-Log", "csv", IsCanLogTrace, MakeReader<TCanLogTraceReader>, nullptr},
    {TTraceFormat::Csv, "CSV", "csv", IsCsvTrace, MakeReader<TCsvReader>, MakeWriter<TCsvWriter>, false, true},
    {TTraceFormat::Asc, "Vector ASC", "asc", IsAscTrace, MakeReader<TAscReader>, MakeWriter<TAscWriter>, false, true},
    {TTraceFormat::Blf, "BLF", "blf", IsBlfTrace, MakeReader<TBlfReader>, MakeWriter<TBlfWriter>, false, true},
    {TTraceFormat::Trc, "TRC", "trc", IsTrcTrace, MakeReader<TTrcReader>, MakeWriter<TTrcWriter>, false, true},
};

// A line of the file as the log window can show it: control and non-ASCII bytes as "?".
QString Printable(const QByteArray& bytes)
{
    // Latin-1 turns each byte into one character, so no sequence of bytes can fail to decode.
    QString text = QString::fromLatin1(bytes);
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            c = QLatin1Char('?');
    return text;
}

} // namespace

std::string_view TTraceReader::Channel(char (&)[16]) const
{
    return {};
}

std::string_view TTraceReader::TimeText(int64_t timeUs, char (&buffer)[32]) const
{
    return WriteSecondsText(timeUs, buffer);
}

QString TTraceReader::FirstMalformedNote() const
{
    if (Malformed == 0)
        return {};
    // The file's own text goes in last, so a "%2" inside it is not taken for a place to fill.
    if (Place == TPlace::Line)
        return QStringLiteral("Zeile %1 ist fehlerhaft und wird übersprungen: %2").arg(FirstMalformedAt).arg(Printable(FirstMalformed));
    return QStringLiteral("Byte %1 ist fehlerhaft, der Rest des Abschnitts wird übersprungen: %2")
        .arg(FirstMalformedAt)
        .arg(Printable(FirstMalformed));
}

QStringList TTraceReader::CountNotes() const
{
    QStringList notes;
    if (Malformed > 0)
        notes << (Place == TPlace::Line ? QStringLiteral("%1 fehlerhafte Zeilen übersprungen")
                                        : QStringLiteral("%1 fehlerhafte Abschnitte übersprungen"))
                     .arg(Malformed);
    if (Unsupported > 0)
        notes << QStringLiteral("%1 CAN-FD-Rahmen übersprungen").arg(Unsupported);
    if (Skipped > 0)
        notes << QStringLiteral("%1 Objekte anderer Art übersprungen").arg(Skipped);
    return notes;
}

void TTraceReader::NoteMalformed(int64_t place, std::string_view text)
{
    // Only the first place is kept, and as a copy, because `text` may point into a buffer the
    // reader soon overwrites.
    if (Malformed++ == 0) {
        FirstMalformedAt = place;
        FirstMalformed = QByteArray(text.data(), std::min(qsizetype(text.size()), ShownLength));
    }
}

void TTraceReader::ResetCounts()
{
    // Malformed has to return to 0, or the first malformed place of the next file would not be
    // recorded.
    Malformed = Unsupported = Skipped = FirstMalformedAt = 0;
    FirstMalformed.clear();
}

std::span<const TTraceFormatInfo> TraceFormats()
{
    return Formats;
}

const TTraceFormatInfo& TraceFormatInfo(TTraceFormat format)
{
    // The result is dereferenced without a check, so each value of TTraceFormat needs its row in
    // Formats.
    return *std::find_if(std::begin(Formats), std::end(Formats), [format](const TTraceFormatInfo& info) { return info.Format == format; });
}

const TTraceFormatInfo* WritableTraceFormat(const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix();
    for (const TTraceFormatInfo& info : Formats)
        if (info.MakeWriter && extension.compare(QLatin1String(info.Extension), Qt::CaseInsensitive) == 0)
            return &info;
    return nullptr;
}

QString TraceFilterName(const TTraceFormatInfo& info)
{
    return QStringLiteral("%1 (*.%2)").arg(QLatin1String(info.Name), QLatin1String(info.Extension));
}

QString TraceOpenFilter()
{
    // The shared pattern "*.csv" enters the joint list once, while both of its formats get an
    // entry of their own. In the joint entry "%1" stands twice, and one call of arg fills both.
    QStringList patterns;
    QString each;
    for (const TTraceFormatInfo& info : Formats) {
        const QString pattern = QStringLiteral("*.") + QLatin1String(info.Extension);
        if (!patterns.contains(pattern))
            patterns << pattern;
        each += TraceFilterName(info) + u'|' + pattern + u'|';
    }
    const QString all = patterns.join(u' ');
    return QStringLiteral("Aufzeichnungen (%1)|%1|").arg(all) + each + QStringLiteral("Alle Dateien (*.*)|*.*");
}

namespace {

bool Saves(const TTraceFormatInfo& info, bool recordable)
{
    return info.MakeWriter && (info.Recordable || !recordable);
}

} // namespace

QString TraceSaveFilter(bool recordable)
{
    QString filter;
    for (const TTraceFormatInfo& info : Formats)
        if (Saves(info, recordable))
            filter += TraceFilterName(info) + QStringLiteral("|*.") + QLatin1String(info.Extension) + u'|';
    return filter;
}

const TTraceFormatInfo* ChosenTraceFormat(QString& fileName, const QString& chosenFilter, bool recordable)
{
    const auto has = [](const QString& suffix, const TTraceFormatInfo& info) {
        return suffix.compare(QLatin1String(info.Extension), Qt::CaseInsensitive) == 0;
    };
    // Filters are compared by their shown name, "CSV (*.csv)", without the pattern behind the "|".
    // A filter that is not among the savable ones leaves `chosen` null.
    const TTraceFormatInfo* chosen = nullptr;
    for (const TTraceFormatInfo& info : Formats)
        if (!chosen && Saves(info, recordable) && TraceFilterName(info) == chosenFilter)
            chosen = &info;
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty()) {
        if (chosen)
            fileName += u'.' + QLatin1String(chosen->Extension);
        return chosen;
    }
    // The chosen filter is asked before the table, so that it decides if two writable formats
    // share an extension.
    if (chosen && has(suffix, *chosen))
        return chosen;
    for (const TTraceFormatInfo& info : Formats)
        if (Saves(info, recordable) && has(suffix, info))
            return &info;
    // "trip.txt" with the CSV filter is written as CSV under the name as typed, while "trip.asc"
    // was settled above as ASC.
    return chosen;
}

QString ReadableTraceNames()
{
    QStringList names;
    for (const TTraceFormatInfo& info : Formats)
        names << QLatin1String(info.Name);
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QLatin1String(", ")) + QStringLiteral(" oder ") + last;
}

QString PrintableTraceText(const QByteArray& bytes)
{
    return Printable(bytes);
}

QString NotATraceText(const QString& fileName)
{
    // Both texts go in by one call of arg, so a "%2" in the file name stays as it is.
    return QStringLiteral("Die Datei \"%1\" ist keine Aufzeichnung (%2).").arg(fileName, ReadableTraceNames());
}

QString TraceOpenErrorText(const QString& fileName)
{
    return QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: %2")
        .arg(fileName, FileErrorText(FailedFileError(fileName), TFileAccess::Read));
}

QString TraceReadErrorText(const QString& fileName, int error)
{
    return QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(fileName, FileErrorText(error, TFileAccess::Read));
}

std::unique_ptr<TTraceReader> OpenTrace(const QString& fileName, QString& errorText)
{
    QFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = TraceOpenErrorText(fileName);
        return nullptr;
    }
    std::string head(size_t(TraceHeadSize), '\0');
    errno = 0;
    const qint64 read = file.read(head.data(), TraceHeadSize);
    if (read < 0) {
        errorText = TraceReadErrorText(fileName, errno);
        return nullptr;
    }
    // A file shorter than TraceHeadSize would otherwise leave zero bytes at the end of the head.
    head.resize(size_t(read));
    file.close();

    const TTraceFormatInfo* found = nullptr;
    // Two rounds over the table: the rows with a mark first, then the fallback, candump-Log, whose
    // frame lines are its only mark. A later match does not replace the first.
    for (const bool fallback : {false, true})
        for (const TTraceFormatInfo& info : Formats)
            if (!found && info.Fallback == fallback && info.Recognizes(head))
                found = &info;
    if (!found) {
        errorText = NotATraceText(fileName);
        return nullptr;
    }
    std::unique_ptr<TTraceReader> reader = found->MakeReader();
    if (!reader->Open(fileName, head)) {
        errorText = reader->ErrorText();
        return nullptr;
    }
    return reader;
}
