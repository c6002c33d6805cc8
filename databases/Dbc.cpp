/*
 * Turns the text of a DBC file into a TDbcDatabase. ParseDbcText cuts the text into statements,
 * normally one line each, joining lines while a quoted string is open, and hands them in file
 * order to one TDbcParser, which picks a handler by keyword. Order matters: a signal line belongs
 * to the last message line before it, and comments, value texts, attributes, value types and
 * multiplex ranges reach only what has already been read. A statement whose target message or
 * signal is undefined is passed over; a handler that reports failure ends the read. The caller's
 * database is replaced only at the very end.
 */
#include "databases/Dbc.h"

#include "core/TextDecoding.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Bit 31 of an identifier as written in the file marks it as extended: 2147484672 is 0x80000400,
// so the message gets Id 0x400 with Extended set.
constexpr quint32 ExtendedMarker = 0x80000000u;

// Holds exactly one capture group, which counts in the group numbers of every pattern it is joined
// to. A backslash is consumed together with the character after it, so an escaped quote does not
// end the string.
const QString QuotedText = QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re");

// Only escaped quotes and escaped backslashes are resolved; a backslash before another character,
// as in \n, stays in the text as two characters.
QString Unescape(QString text)
{
    return text.replace(QStringLiteral("\\\""), QStringLiteral("\"")).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
}

// Follows the quoted strings of a statement as its lines are joined, each character read
// once: a statement whose quote never closes runs to the end of the file.
class TQuoteScan {
public:
    // Reads the statement on from where the last call stopped. True when the text leaves
    // a quoted string open.
    bool EndsInside(const QString& statement)
    {
        // Position outlives the call, so the caller may only append to the statement between
        // calls. A backslash that ends a line inside a string leaves Position one past the text,
        // and the line break joined next is then skipped as the escaped character.
        for (; Position < statement.size(); ++Position) {
            if (Inside && statement[Position] == u'\\')
                ++Position;
            else if (statement[Position] == u'"')
                Inside = !Inside;
        }
        return Inside;
    }

private:
    qsizetype Position = 0;
    bool Inside = false;
};

// Whether the number's whole part is an int; false for NaN too.
bool FitsInt(double value)
{
    // Converting a double outside the range of int is undefined, so this has to be asked before
    // the cast. Truncating first matches what the cast does: 2147483647.9 still fits, 2147483648
    // does not.
    return std::trunc(value) >= std::numeric_limits<int>::min() && std::trunc(value) <= std::numeric_limits<int>::max();
}

// The number, or nothing when the digits do not fit.
std::optional<int> ToInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Writes `value` even on failure, so a caller must drop the target when this returns false. The
// conversion follows the C locale: "0.5" is a number, "0,5" is not.
bool ToDouble(const QString& text, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

// Fills the database one statement at a time. It expects each statement complete and trimmed,
// since the patterns are anchored at its first character, and it remembers between calls which
// message is open for signals and where each identifier is stored.
class TDbcParser {
public:
    explicit TDbcParser(TDbcDatabase& database) : Database(database) {}

    // False when a statement the program uses is malformed.
    bool parse(const QString& statement)
    {
        // The keyword runs to the first space or colon and is compared whole, so that BA_DEF_ is
        // not taken for BA_.
        qsizetype end = 0;
        while (end < statement.size() && !statement[end].isSpace() && statement[end] != u':')
            ++end;
        const QStringView keyword = QStringView(statement).first(end);
        if (keyword == u"BO_")
            return parseMessage(statement);
        if (keyword == u"SG_")
            return parseSignal(statement);
        if (keyword == u"CM_")
            return parseComment(statement);
        if (keyword == u"VAL_")
            return parseValueTexts(statement);
        if (keyword == u"BA_")
            return parseAttribute(statement);
        if (keyword == u"SIG_VALTYPE_")
            return parseValueType(statement);
        if (keyword == u"SG_MUL_VAL_")
            return parseMultiplexRanges(statement);
        // Also VAL_TABLE_: no statement binds a named value table to a signal (VAL_ lists
        // a signal's texts itself), so the tables are not kept.
        return true;   // a section the program does not use
    }

private:
    // Appends the message and makes it the one that the following SG_ statements add to.
    bool parseMessage(const QString& statement)
    {
        static const QRegularExpression pattern(QStringLiteral(R"(^BO_\s+(\d+)\s+(\w+)\s*:\s*(\d+)\s+(\w+)\s*$)"));
        const auto match = pattern.match(statement);
        // Without a match the captured text is empty and toUInt fails as well; with one, `ok`
        // still catches digits beyond 32 bits.
        bool ok = false;
        const quint32 rawId = match.captured(1).toUInt(&ok);
        if (!match.hasMatch() || !ok)
            return false;
        TDbcMessage message;
        message.Extended = rawId & ExtendedMarker;
        message.Id = rawId & ~ExtendedMarker;
        message.Name = match.captured(2);
        const std::optional<int> dlc = ToInt(match.captured(3));
        if (!dlc)
            return false;
        message.Dlc = *dlc;
        message.Sender = match.captured(4);
        // The key keeps the marker bit, so standard 100 and extended 100 are separate entries.
        // When a raw identifier is defined twice, both messages stay in the list, but later
        // statements reach the second one. A position is stored instead of an address because
        // appending can move the messages.
        IndexById.insert(rawId, int(Database.Messages.size()));
        Database.Messages.append(message);
        // Has to be renewed after each append, which may have moved the list's storage and left
        // the old pointer dangling.
        Current = &Database.Messages.last();
        return true;
    }

    bool parseSignal(const QString& statement)
    {
        // Groups: 1 name, 2 multiplex mark, 3 start bit, 4 length, 5 byte order, 6 sign, 7 factor,
        // 8 offset, 9 minimum, 10 maximum, 11 unit (from QuotedText), 12 receivers.
        static const QRegularExpression pattern(QStringLiteral(
            R"(^SG_\s+(\w+)\s*(M|m\d*M?)?\s*:\s*(\d+)\s*\|\s*(\d+)\s*@\s*([01])\s*([+-])\s*)"
            R"(\(\s*([^,\s]+)\s*,\s*([^)\s]+)\s*\)\s*\[\s*([^|\s]+)\s*\|\s*([^\]\s]+)\s*\]\s*)")
            + QuotedText + QStringLiteral(R"(\s*(.*)$)"));
        const auto match = pattern.match(statement);
        // A signal before the first message has nowhere to go and counts as malformed.
        if (!match.hasMatch() || Current == nullptr)
            return false;
        TDbcSignal signal;
        signal.Name = match.captured(1);
        const QString multiplex = match.captured(2);
        // "m3M" is both a switch and multiplexed itself: it ends in M, and its value 3 is read
        // below.
        signal.IsMultiplexer = multiplex.endsWith(u'M');
        // A bare "m" names no multiplexer value; such a signal is read in every frame.
        if (multiplex.startsWith(u'm') && multiplex.size() > 1 && multiplex[1].isDigit()) {
            // For "m3M", mid(1) gives "3M" and removing the M leaves "3".
            const std::optional<int> value = ToInt(multiplex.mid(1).remove(u'M'));
            if (!value)
                return false;
            signal.MultiplexValue = *value;
        }
        const std::optional<int> startBit = ToInt(match.captured(3));
        const std::optional<int> length = ToInt(match.captured(4));
        if (!startBit || !length)
            return false;
        signal.StartBit = *startBit;
        signal.Length = *length;
        signal.ByteOrder = match.captured(5) == u"1" ? TDbcByteOrder::Intel : TDbcByteOrder::Motorola;
        signal.IsSigned = match.captured(6) == u"-";
        // The pattern admits only digits for start bit and length, so neither can be negative. A
        // length of 1 to 64 keeps the raw value within a quint64 and the shifts by Length - 1 in
        // decoding valid.
        if (signal.StartBit > 511 || signal.Length < 1 || signal.Length > 64
            || !ToDouble(match.captured(7), signal.Factor) || !ToDouble(match.captured(8), signal.Offset)
            || !ToDouble(match.captured(9), signal.Minimum) || !ToDouble(match.captured(10), signal.Maximum))
            return false;
        signal.Unit = Unescape(match.captured(11));
        static const QRegularExpression separators(QStringLiteral(R"([\s,]+)"));
        signal.Receivers = match.captured(12).split(separators, Qt::SkipEmptyParts);
        // Only a plain "M" is the switch of simple multiplexing; "m3M" depends on another switch
        // and must not take its place. The size before the append is the index this signal is
        // about to get.
        if (multiplex == u"M")
            Current->MultiplexerIndex = int(Current->Signals.size());
        Current->Signals.append(signal);
        return true;
    }

    bool parseComment(const QString& statement)
    {
        // Groups 1 and 2 belong to a message, 3 to 5 to a signal, 6 to a BU_ or EV_ object, and 7
        // is the text. The dot has to match line breaks because a comment may run over several
        // lines and one of them may end in a backslash.
        static const QRegularExpression pattern(
            QStringLiteral(R"(^CM_\s+(?:(BO_)\s+(\d+)\s+|(SG_)\s+(\d+)\s+(\w+)\s+|(BU_|EV_)\s+\w+\s+)?)") + QuotedText
                + QStringLiteral(R"(\s*;?\s*$)"),
            QRegularExpression::DotMatchesEverythingOption);
        const auto match = pattern.match(statement);
        if (!match.hasMatch())
            return true;   // a comment on something the program does not know, such as "CM_ SG_ 304 ..."
        const QString text = Unescape(match.captured(7));
        if (!match.captured(1).isEmpty()) {
            // Two levels of absence: an empty optional is an unreadable identifier and fails the
            // file, a null pointer inside it is an undefined message whose comment is dropped.
            const auto message = messageById(match.captured(2));
            if (!message)
                return false;
            if (*message)
                (*message)->Comment = text;
        } else if (!match.captured(3).isEmpty()) {
            const auto signal = signalById(match.captured(4), match.captured(5));
            if (!signal)
                return false;
            if (*signal)
                (*signal)->Comment = text;
        } else if (match.captured(6).isEmpty()) {
            // Reached only when no object was named, as in CM_ "text"; comments on BU_ and EV_
            // objects are matched but not kept.
            Database.Comment = text;
        }
        return true;
    }

    // Splits off identifier and signal name, then walks the rest pair by pair, as in VAL_ 100 Gear
    // 1 "First" 0 "Neutral";
    bool parseValueTexts(const QString& statement)
    {
        static const QRegularExpression head(QStringLiteral(R"(^VAL_\s+(\d+)\s+(\w+)\s+(.*?)\s*;?\s*$)"),
                                             QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression pair(QStringLiteral(R"(\s*(-?\d+)\s+)") + QuotedText);
        const auto match = head.match(statement);
        if (!match.hasMatch())
            return true;   // value texts of an environment variable
        const auto signal = signalById(match.captured(1), match.captured(2));
        if (!signal)
            return false;
        const QString pairs = match.captured(3);
        QList<TDbcValueText> texts;
        qsizetype position = 0;
        while (position < pairs.size()) {
            // Anchored at `position`, so that stray text between two pairs fails the statement
            // instead of being skipped over.
            const auto item = pair.match(pairs, position, QRegularExpression::NormalMatch,
                                         QRegularExpression::AnchorAtOffsetMatchOption);
            if (!item.hasMatch())
                return false;
            bool ok = false;
            // 18446744073709551615 does not fit a qint64 and is stored as -1, the same bit
            // pattern. FindValueText compares against SignalRawSigned, which converts the frame's
            // bits the same way, so the two still meet.
            qint64 value = item.captured(1).toLongLong(&ok);
            if (!ok)
                value = qint64(item.captured(1).toULongLong(&ok));   // raw bits of a 64-bit unsigned signal
            if (!ok)
                return false;
            texts.append({value, Unescape(item.captured(2))});
            position = item.capturedEnd(0);
            // Trailing blanks must be consumed here, or the loop would look for another pair in
            // them and fail.
            while (position < pairs.size() && pairs[position].isSpace())
                ++position;
        }
        // Assigned as a whole once each pair was read: a second VAL_ for the same signal replaces
        // the first list.
        if (*signal)
            (*signal)->ValueTexts = texts;
        return true;
    }

    // Handles two attributes, the cycle time of a message and the start value of a signal.
    // Anything that matches neither pattern is accepted and ignored.
    bool parseAttribute(const QString& statement)
    {
        static const QRegularExpression cycle(QStringLiteral(R"(^BA_\s+"GenMsgCycleTime"\s+BO_\s+(\d+)\s+([-+.\deE]+)\s*;)"));
        static const QRegularExpression start(
            QStringLiteral(R"(^BA_\s+"GenSigStartValue"\s+SG_\s+(\d+)\s+(\w+)\s+([-+.\deE]+)\s*;)"));
        if (const auto match = cycle.match(statement); match.hasMatch()) {
            double value = 0;
            const auto message = messageById(match.captured(1));
            // The range check comes before the cast below, which drops a fraction: 100.5 becomes
            // 100.
            if (!ToDouble(match.captured(2), value) || !message || !FitsInt(value))
                return false;
            if (*message)
                (*message)->CycleTimeMs = int(value);
        } else if (const auto match = start.match(statement); match.hasMatch()) {
            double value = 0;
            const auto signal = signalById(match.captured(1), match.captured(2));
            if (!ToDouble(match.captured(3), value) || !signal)
                return false;
            // Stored as written, without applying factor and offset.
            if (*signal)
                (*signal)->StartValue = value;
        }
        return true;
    }

    // Needs the signal to be read already, because the type is checked against its length.
    bool parseValueType(const QString& statement)
    {
        static const QRegularExpression pattern(QStringLiteral(R"(^SIG_VALTYPE_\s+(\d+)\s+(\w+)\s*:?\s*([0-3])\s*;)"));
        const auto match = pattern.match(statement);
        if (!match.hasMatch())
            return false;
        const auto found = signalById(match.captured(1), match.captured(2));
        if (!found)
            return false;
        TDbcSignal* signal = *found;
        const int type = match.captured(3).toInt();
        if (signal == nullptr)
            return true;
        // Decoding reinterprets the bits as a float or double, so type 1 requires exactly 32 bits
        // and type 2 exactly 64. The other codes, 0 and 3, leave an integer.
        if ((type == 1 && signal->Length != 32) || (type == 2 && signal->Length != 64))
            return false;
        signal->ValueType = type == 1 ? TDbcValueType::Float : type == 2 ? TDbcValueType::Double : TDbcValueType::Integer;
        return true;
    }

    // "SG_MUL_VAL_ 100 Signal Switch 1-3, 5-5;"
    bool parseMultiplexRanges(const QString& statement)
    {
        static const QRegularExpression pattern(QStringLiteral(R"(^SG_MUL_VAL_\s+(\d+)\s+(\w+)\s+(\w+)\s+(.*?)\s*;?\s*$)"));
        static const QRegularExpression range(QStringLiteral(R"(^\s*(\d+)\s*-\s*(\d+)\s*$)"));
        const auto match = pattern.match(statement);
        if (!match.hasMatch())
            return false;
        const auto found = messageById(match.captured(1));
        if (!found)
            return false;
        TDbcMessage* message = *found;
        TDbcSignal* signal = message == nullptr ? nullptr : message->FindSignal(match.captured(2));
        if (signal == nullptr)
            return true;   // like value texts of a signal the file does not define
        // The switch must be a signal of the same message and not the signal itself. Longer
        // circles are not detected here; SignalPresent ends them.
        const TDbcSignal* multiplexer = message->FindSignal(match.captured(3));
        if (multiplexer == nullptr || multiplexer == signal)
            return false;
        QList<TDbcMultiplexRange> ranges;
        // Each item needs both bounds, so a single value is written as 5-5, and an empty item, as
        // after a trailing comma, fails the statement.
        for (const QString& item : match.captured(4).split(u',')) {
            const auto bounds = range.match(item);
            bool minOk = false;
            bool maxOk = false;
            const TDbcMultiplexRange parsed{bounds.captured(1).toULongLong(&minOk), bounds.captured(2).toULongLong(&maxOk)};
            if (!bounds.hasMatch() || !minOk || !maxOk || parsed.Min > parsed.Max)
                return false;
            ranges.append(parsed);
        }
        // FindSignal returned an address inside Signals, so its distance from the start is the
        // index. Unlike a pointer, the index stays valid when the message is copied or moved.
        signal->MultiplexSwitch = int(multiplexer - message->Signals.constData());
        signal->MultiplexRanges = ranges;
        return true;
    }

    // Null when the file defines no such message; nothing when the digits do not fit an identifier.
    std::optional<TDbcMessage*> messageById(const QString& idText)
    {
        // `idText` is the raw number with the marker bit still in it, as the index expects.
        bool ok = false;
        const quint32 id = idText.toUInt(&ok);
        if (!ok)
            return std::nullopt;
        const auto found = IndexById.constFind(id);
        return found == IndexById.cend() ? nullptr : &Database.Messages[*found];
    }

    // Passes on the failure of messageById; the pointer is null when either the message or the
    // signal in it is undefined.
    std::optional<TDbcSignal*> signalById(const QString& idText, const QString& signalName)
    {
        const auto message = messageById(idText);
        if (!message)
            return std::nullopt;
        return *message == nullptr ? nullptr : (*message)->FindSignal(signalName);
    }

    TDbcDatabase& Database;
    // Null until the first BO_ statement; points into Database.Messages.
    TDbcMessage* Current = nullptr;
    QHash<quint32, int> IndexById;
};

// `line` counts from 0; `ending` says why, after the line's number.
QString BrokenLineText(const QString& fileName, qsizetype line, const QString& ending)
{
    return QStringLiteral("Die Datenbank \"%1\" kann nicht gelesen werden: Zeile %2 ist fehlerhaft")
               .arg(QFileInfo(fileName).fileName())
               .arg(line + 1)
        + ending;
}

} // namespace

// Returns the first signal of that name. The pointer leads into Signals and lasts only until that
// list changes.
TDbcSignal* TDbcMessage::FindSignal(const QString& signalName)
{
    for (TDbcSignal& signal : Signals) {
        if (signal.Name == signalName)
            return &signal;
    }
    return nullptr;
}

// Both parts must match, since the same number can exist as a standard and as an extended
// identifier.
const TDbcMessage* TDbcDatabase::FindMessage(quint32 id, bool extended) const
{
    for (const TDbcMessage& message : Messages) {
        if (message.Id == id && message.Extended == extended)
            return &message;
    }
    return nullptr;
}

// Parses into a local database, so that a failure halfway leaves the caller's untouched.
bool ParseDbcText(const QString& text, const QString& fileName, TDbcDatabase& database, QString& error)
{
    TDbcDatabase parsed;
    TDbcParser parser(parsed);
    QStringList lines = text.split(u'\n');
    // Drops the carriage return of CRLF line ends, which would otherwise end up inside texts that
    // span lines.
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    bool inNameList = false;   // the indented keyword list after NS_
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const qsizetype firstLine = index;
        QString statement = lines[index];
        // The list names keywords without their contents. Once trimmed, an indented SIG_VALTYPE_
        // would be parsed as a statement and rejected. The list ends at the first line that is
        // empty or not indented.
        if (inNameList && !statement.isEmpty() && statement[0].isSpace())
            continue;
        inNameList = statement.startsWith(u"NS_");
        // Joining advances `index` past the lines it takes, while `firstLine` keeps the number for
        // the error text. Asking again after the loop reads nothing new and only returns the final
        // state.
        TQuoteScan quotes;
        while (quotes.EndsInside(statement) && index + 1 < lines.size())
            statement += u'\n' + lines[++index];
        // Quotes after the one left open come in pairs, as in the units of signals, so
        // the statement's first line is where the open text began.
        if (quotes.EndsInside(statement)) {
            error = BrokenLineText(fileName, firstLine,
                                   QStringLiteral(": Der dort begonnene Text in Anführungszeichen reicht bis zum Ende der Datei."));
            return false;
        }
        // Trimming has to wait until the indentation was tested above; it lets the usual indented
        // SG_ lines match their pattern.
        statement = statement.trimmed();
        if (statement.isEmpty() || inNameList)
            continue;
        if (!parser.parse(statement)) {
            error = BrokenLineText(fileName, firstLine, QStringLiteral("."));
            return false;
        }
    }
    database = std::move(parsed);
    return true;
}

// Reads the whole file at once. A file that cannot be opened gets its own message without a line
// number; other errors come from ParseDbcText.
bool ReadDbcFile(const QString& path, TDbcDatabase& database, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden.").arg(QFileInfo(path).fileName());
        return false;
    }
    return ParseDbcText(DecodeEightBitText(file.readAll()), path, database, error);
}
