/*
 * Decides when rows of the send list go out and words the log lines about them. A tick first
 * starts or pauses rows, then sends the due ones in passes, moving a row's due time on after its
 * frame was handed to `send`. No clock is read and no driver is called here: time comes in as a
 * parameter and frames leave through callbacks. The refusal log counts identifier refusals in the
 * row and the adapter's in itself, so it relies on being told the results in sending order.
 */
#include "lists/SendList.h"

#include "core/ValueFormat.h"

#include <algorithm>

uint8_t NextRemoteMark(uint8_t flags)
{
    // A carry out of the two mark bits is masked off: flags 0x07 give 8 & 3 = 0, and the Auto bit
    // comes back from the old flags, so the result is 0x04.
    uint8_t mark = (flags + 1) & SendFlags::RemoteMark;
    if (mark == 1)
        mark = 2;
    return static_cast<uint8_t>((flags & ~SendFlags::RemoteMark) | mark);
}

TCanMsg TransmitFrame(const TSendRow& row, bool extendedIds)
{
    const uint8_t length = std::min<uint8_t>(row.Dlc, 8);
    TCanMsg frame;
    frame.Id = row.Id;
    frame.Flags = length;
    if (row.Flags & SendFlags::RemoteFrame)
        frame.Flags |= DriverFlags::Remote;
    if (extendedIds)
        frame.Flags |= DriverFlags::Extended;
    std::copy_n(row.Data, length, frame.Data);
    return frame;
}

namespace {

constexpr int64_t UsPerMs = 1000;

int64_t PeriodUs(const TSendRow& row)
{
    // The period must stay above zero: Advance divides by it, and the loop in AutoSendTick ends
    // only because due times move on.
    return int64_t(std::max<uint32_t>(row.Interval, 1)) * UsPerMs;
}

// Whole milliseconds, rounded up, so that a row paused just before it was due still waits.
void Pause(TSendRow& row, int64_t nowUs)
{
    // An overdue row keeps 0 and is due at once when it runs again. With 1500 us left, (1500 +
    // 999) / 1000 gives 2 ms.
    const int64_t leftUs = std::max<int64_t>(*row.DueUs - nowUs, 0);
    row.Countdown = uint32_t(std::min<int64_t>((leftUs + UsPerMs - 1) / UsPerMs, UINT32_MAX));
    row.DueUs.reset();
}

// The row went out for its due time; the next one is an interval on, unless the row fell
// further behind than a late tick explains: then it goes on at its first due time after now.
void Advance(TSendRow& row, int64_t nowUs)
{
    const int64_t period = PeriodUs(row);
    int64_t next = *row.DueUs + period;
    // With a period of 10 ms and a due time of 100 ms, now = 155 leaves 110, which is 45 ms behind
    // and is made up pass by pass. At now = 175 the gap is 65 ms, so 110 + (65 / 10 + 1) * 10 =
    // 180 is next.
    if (nowUs - next > CatchUpWindowUs)
        next += ((nowUs - next) / period + 1) * period;
    row.DueUs = next;
}

} // namespace

void AutoSendTick(std::vector<TSendRow>& rows, bool enabled, int64_t nowUs, const std::function<void(std::size_t)>& send,
                  const std::function<void(std::size_t)>& switched)
{
    bool anyDue = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TSendRow& row = rows[i];
        const bool running = row.DueUs.has_value();
        if (!enabled || !(row.Flags & SendFlags::Auto)) {
            if (running)
                Pause(row, nowUs);
        } else if (!running) {
            // A Countdown of 0 makes the row due in this very tick.
            row.DueUs = nowUs + int64_t(row.Countdown) * UsPerMs;
        }
        if (switched && running != row.DueUs.has_value())
            switched(i);
        anyDue = anyDue || (row.DueUs && *row.DueUs <= nowUs);
    }
    // One pass per due time owed: rows that owe several go out in list order each time.
    const std::size_t count = rows.size();
    while (anyDue) {
        anyDue = false;
        for (std::size_t i = 0; i < count; ++i) {
            TSendRow& row = rows[i];
            if (!row.DueUs || *row.DueUs > nowUs)
                continue;
            // `row` refers into the vector and is used again after the call, so it would dangle if
            // `send` resized the list.
            send(i);
            Advance(row, nowUs);
            anyDue = anyDue || *row.DueUs <= nowUs;
        }
    }
}

namespace {

QString Messages(uint64_t count)
{
    return count == 1 ? QStringLiteral("1 Nachricht") : QStringLiteral("%1 Nachrichten").arg(count);
}

} // namespace

QString CyclicStartText(std::size_t index, const TSendRow& row)
{
    return QStringLiteral("Senden Nr.: %1 zyklisch alle %2 ms").arg(index).arg(std::max<uint32_t>(row.Interval, 1));
}

QString CyclicStopText(std::size_t index, const TSendRow& row)
{
    return QStringLiteral("Senden Nr.: %1 zyklisch beendet, %2 gesendet").arg(index).arg(Messages(row.CyclicSent));
}

namespace {

QString StartText(TTransmitResult reason)
{
    // Note deals with Taken and IdOutOfRange before it asks for a text, so only BufferFull reaches
    // the last return.
    switch (reason) {
    case TTransmitResult::NotConnected:
        return QStringLiteral("Nicht verbunden: Nachrichten werden nicht gesendet");
    case TTransmitResult::ListenOnly:
        return QStringLiteral("Lauschmodus: Nachrichten werden nicht gesendet");
    case TTransmitResult::BufferFull:
    case TTransmitResult::Taken:
    case TTransmitResult::IdOutOfRange:
        break;
    }
    return QStringLiteral("Sendepuffer voll: Nachrichten werden verworfen");
}

QString EndText(TTransmitResult reason, uint64_t count)
{
    switch (reason) {
    case TTransmitResult::NotConnected:
        return QStringLiteral("Verbunden, %1 nicht gesendet").arg(Messages(count));
    case TTransmitResult::ListenOnly:
        return QStringLiteral("Lauschmodus beendet, %1 nicht gesendet").arg(Messages(count));
    case TTransmitResult::BufferFull:
    case TTransmitResult::Taken:
    case TTransmitResult::IdOutOfRange:
        break;
    }
    return QStringLiteral("Sendepuffer wieder frei, %1 verworfen").arg(Messages(count));
}

} // namespace

QStringList TRefusalLog::Note(TSendRow& row, std::size_t index, const TCanMsg& frame, TTransmitResult result)
{
    QStringList lines;
    // An identifier refusal says nothing about the adapter, so it neither ends nor lengthens the
    // run in Count.
    if (result == TTransmitResult::IdOutOfRange) {
        if (row.IdRefusals++ == 0)
            lines << QStringLiteral("Senden Nr.: %1 nicht möglich: Identifier %2 ($%3) zu groß. %4")
                         .arg(index)
                         .arg(frame.Id)
                         .arg(QString::number(frame.Id, 16).toUpper())
                         .arg(IdLimitText(frame.Flags & DriverFlags::Extended));
        return lines;
    }
    // Another result, even a refusal by the adapter, shows that the identifier fits again.
    if (row.IdRefusals > 0) {
        lines << QStringLiteral("Senden Nr.: %1 wieder möglich, %2 nicht gesendet").arg(index).arg(Messages(row.IdRefusals));
        row.IdRefusals = 0;
    }
    // Three frames refused as not connected, then one as listen-only, give two lines: the end of
    // the first run with its 3, then the start of the second. Count must be 0 for that start to be
    // told.
    if (Count > 0 && result != Reason) {
        lines << EndText(Reason, Count);
        Count = 0;
    }
    if (result != TTransmitResult::Taken && Count++ == 0) {
        Reason = result;
        lines << StartText(result);
    }
    return lines;
}
