/*
 * Turns a filter text into the sets and tests that Keeps checks a frame against. Parse splits the
 * text at its commas and hands the items to ParseItem, which files them as an error frame switch,
 * a data byte test, or an identifier range or mask. The first item that cannot be read ends the
 * parse, and the half-built filter is dropped. Both identifier sets are normalised last, because
 * Matches searches their ranges by halves and needs them sorted and apart.
 */
#include "lists/FrameFilter.h"

#include <QList>

namespace {

QString Quoted(QStringView part) { return QStringLiteral("„%1“").arg(part); }

// A typed number, whole: "$" hexadecimal, "b" binary, else decimal, at most `limit`.
std::optional<uint32_t> ReadWholeNumber(QStringView text, uint32_t limit)
{
    text = text.trimmed();
    int base = 10;
    if (text.startsWith(QLatin1Char('$'))) {
        base = 16;
        text = text.mid(1);
    } else if (text.startsWith(QLatin1Char('b'), Qt::CaseInsensitive)) {
        base = 2;
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    uint64_t value = 0;
    for (const QChar c : text) {
        const char16_t u = c.toLower().unicode();
        // A character that is neither digit nor letter gets the value of the base itself, so the
        // one test below refuses it along with digits too large, such as the 2 in "b12".
        const int digit = u >= '0' && u <= '9' ? u - '0' : u >= 'a' && u <= 'z' ? u - 'a' + 10 : base;
        if (digit >= base)
            return std::nullopt;
        value = value * uint64_t(base) + uint64_t(digit);
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is:
        // "$1FF" with limit 255 goes 1, 31, 511 and stops.
        if (value > limit)
            return std::nullopt;
    }
    return uint32_t(value);
}

} // namespace

bool TFrameFilter::TIdSet::Matches(uint32_t id) const
{
    // The last range that starts at or below the identifier.
    const auto after = std::upper_bound(Ranges.begin(), Ranges.end(), id,
                                        [](uint32_t value, const TIdRange& range) { return value < range.First; });
    // One range is enough to look at, since merged ranges do not overlap. With 100-200 and 150-160
    // left apart, 180 would be tested against the second only and missed.
    if (after != Ranges.begin() && id <= std::prev(after)->Last)
        return true;
    for (const TIdMask& mask : Masks)
        if ((id & mask.Mask) == mask.Id)
            return true;
    return false;
}

void TFrameFilter::TIdSet::Normalise()
{
    std::sort(Ranges.begin(), Ranges.end(), [](const TIdRange& a, const TIdRange& b) { return a.First < b.First; });
    std::vector<TIdRange> merged;
    for (const TIdRange& range : Ranges) {
        // Ranges that touch are joined too: 1-3 and 4-6 become 1-6. The sum is taken in 64 bits so
        // that it cannot wrap to 0, and the larger end is kept for a range lying inside the one
        // before.
        if (!merged.empty() && range.First <= uint64_t(merged.back().Last) + 1)
            merged.back().Last = std::max(merged.back().Last, range.Last);
        else
            merged.push_back(range);
    }
    Ranges.swap(merged);
}

std::optional<TFrameFilter> TFrameFilter::Parse(const QString& text, QString* error)
{
    TFrameFilter filter;
    QString reason;
    for (const QStringView item : QStringView(text).split(QLatin1Char(','))) {
        // Blank items, as after a trailing comma, are passed over. ParseItem writes its reason
        // without testing the pointer, so it gets a local string, not the caller's pointer, which
        // may be null.
        if (!item.trimmed().isEmpty() && !filter.ParseItem(item.trimmed(), &reason)) {
            if (error)
                *error = reason;
            return std::nullopt;
        }
    }
    filter.Included.Normalise();
    filter.Excluded.Normalise();
    return filter;
}

bool TFrameFilter::ParseItem(QStringView item, QString* error)
{
    const bool negated = item.startsWith(QLatin1Char('!'));
    const QStringView body = negated ? item.mid(1).trimmed() : item;
    const auto fail = [error](const QString& reason) {
        *error = reason;
        return false;
    };
    // The bad part by its text, or the whole item where that part is missing.
    const auto named = [item](QStringView part) { return Quoted(part.trimmed().isEmpty() ? item : part.trimmed()); };

    if (body.compare(QLatin1String("fehler"), Qt::CaseInsensitive) == 0) {
        (negated ? ErrorsExcluded : ErrorsIncluded) = true;
        return true;
    }

    const qsizetype equals = body.indexOf(QLatin1Char('='));
    if (body.startsWith(QLatin1Char('d'), Qt::CaseInsensitive) && equals > 0) {
        const QStringView name = body.left(equals).trimmed();
        if (name.size() != 2 || name[1] < QLatin1Char('0') || name[1] > QLatin1Char('7'))
            return fail(QStringLiteral("%1 ist kein Datenbyte (D0 bis D7)").arg(named(name)));
        const auto index = uint8_t(name[1].unicode() - '0');
        const QStringView pattern = body.mid(equals + 1);
        const qsizetype slash = pattern.indexOf(QLatin1Char('/'));
        const QStringView valueText = slash < 0 ? pattern : pattern.left(slash);
        const auto value = ReadWholeNumber(valueText, 0xFF);
        if (!value)
            return fail(QStringLiteral("%1 ist kein Bytewert").arg(named(valueText)));
        uint32_t mask = 0xFF;
        if (slash >= 0) {
            const auto readMask = ReadWholeNumber(pattern.mid(slash + 1), 0xFF);
            if (!readMask)
                return fail(QStringLiteral("%1 ist keine Bytemaske").arg(named(pattern.mid(slash + 1))));
            mask = *readMask;
        }
        // The value is masked here because the test masks only the frame's byte: "D0=$1F/$0F" is
        // kept as $0F, while an unmasked $1F could never be equal.
        DataTests.push_back({index, uint8_t(*value & mask), uint8_t(mask), negated});
        return true;
    }

    TIdSet& set = negated ? Excluded : Included;
    const auto readId = [&](QStringView part) {
        const auto id = ReadWholeNumber(part, MaxExtendedId);
        if (!id)
            *error = QStringLiteral("%1 ist keine Kennung").arg(named(part));
        return id;
    };
    if (const qsizetype slash = body.indexOf(QLatin1Char('/')); slash >= 0) {
        const auto id = readId(body.left(slash));
        if (!id)
            return false;
        const auto mask = ReadWholeNumber(body.mid(slash + 1), MaxExtendedId);
        if (!mask)
            return fail(QStringLiteral("%1 ist keine Maske").arg(named(body.mid(slash + 1))));
        // A mask of 0 leaves an identifier of 0 and so matches every identifier.
        set.Masks.push_back({*id & *mask, *mask});
        return true;
    }
    if (const qsizetype dash = body.indexOf(QLatin1Char('-')); dash >= 0) {
        const auto first = readId(body.left(dash));
        if (!first)
            return false;
        const auto last = readId(body.mid(dash + 1));
        if (!last)
            return false;
        if (*last < *first)
            return fail(QStringLiteral("%1 ist kein Bereich: das Ende liegt vor dem Anfang").arg(Quoted(item)));
        set.Ranges.push_back({*first, *last});
        return true;
    }
    const auto id = readId(body);
    if (!id)
        return false;
    // A single identifier is a range of one, so the same search finds it.
    set.Ranges.push_back({*id, *id});
    return true;
}
