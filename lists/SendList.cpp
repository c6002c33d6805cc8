#include "lists/SendList.h"

#include "core/ValueFormat.h"

#include <algorithm>

uint8_t NextRemoteMark(uint8_t flags)
{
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

// `steps` single ticks at once: true when the row fell due within them; its countdown
// ends where those ticks would have left it.
bool CountDown(TSendRow& row, uint32_t steps)
{
    if (steps <= row.Countdown) {
        row.Countdown -= steps;
        return false;
    }
    // Due on tick Countdown + 1; then Interval - 1 (or 0) and a full period per send.
    const uint64_t period = std::max<uint32_t>(row.Interval, 1);
    const uint64_t after = uint64_t(steps) - row.Countdown - 1;
    row.Countdown = uint32_t(period - 1 - after % period);
    return true;
}

} // namespace

void AutoSendTick(std::vector<TSendRow>& rows, const std::function<void(std::size_t)>& send, uint32_t steps)
{
    if (steps == 0)
        return;
    const std::size_t count = rows.size();
    for (std::size_t i = 0; i < count; ++i)
        if ((rows[i].Flags & SendFlags::Auto) && CountDown(rows[i], steps))
            send(i);
}

namespace {

QString Messages(uint64_t count)
{
    return count == 1 ? QStringLiteral("1 Nachricht") : QStringLiteral("%1 Nachrichten").arg(count);
}

QString StartText(TTransmitResult reason)
{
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
    if (result == TTransmitResult::IdOutOfRange) {
        if (row.IdRefusals++ == 0)
            lines << QStringLiteral("Senden Nr.: %1 nicht möglich: Identifier %2 ($%3) zu groß. %4")
                         .arg(index)
                         .arg(frame.Id)
                         .arg(QString::number(frame.Id, 16).toUpper())
                         .arg(IdLimitText(frame.Flags & DriverFlags::Extended));
        return lines;
    }
    if (row.IdRefusals > 0) {
        lines << QStringLiteral("Senden Nr.: %1 wieder möglich, %2 nicht gesendet").arg(index).arg(Messages(row.IdRefusals));
        row.IdRefusals = 0;
    }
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
