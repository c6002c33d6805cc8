/*
 * Shows the bus load, moved on from two sides: arriving frames and a single-shot timer both
 * advance the meter to the clock's present time, and the text changes when the meter says a new
 * value is due. Connecting with a known bit rate starts the meter. While it is stopped, frames are
 * ignored and a dash is shown.
 */
#include "app/BusLoadPanel.h"

#include "core/RefreshClock.h"

#include <QLocale>
#include <algorithm>

namespace {

QString PercentText(double percent)
{
    return QLocale(QLocale::German).toString(percent, 'f', 1) + QStringLiteral(" %");
}

} // namespace

TBusLoadPanel::TBusLoadPanel(TRefreshClock& clock, QWidget* parent)
    : TStatusPanel(clock, parent)
    , Clock(clock)
{
    SecondTimer.setSingleShot(true);
    connect(&SecondTimer, &QTimer::timeout, this, [this] {
        Advance();
        ArmTimer();
    });
    Show();
}

void TBusLoadPanel::SetConnected(bool connected, int bitRate)
{
    // A repeat of the same state leaves the running measurement alone.
    if (connected == Connected)
        return;
    Connected = connected;
    if (connected && bitRate > 0) {
        Meter.Start(bitRate, Clock.NowMs());
        ArmTimer();
    } else {
        Meter.Stop();
        SecondTimer.stop();
    }
    Show();
}

void TBusLoadPanel::Count(const TCanMsg* frames, int count)
{
    if (!Meter.Running())
        return;
    // Ends a second that is already over before these frames are counted, so that they fall into
    // the current one.
    Advance();
    for (int i = 0; i < count; ++i)
        Meter.Count(frames[i]);
}

void TBusLoadPanel::Advance()
{
    if (Meter.Advance(Clock.NowMs()))
        Show();
}

void TBusLoadPanel::Show()
{
    if (!Meter.Running()) {
        setText(QStringLiteral("Buslast: –"));
        setToolTip(QString());
        return;
    }
    setText(QStringLiteral("Buslast: ") + PercentText(Meter.LoadPercent()));
    setToolTip(QStringLiteral("Höchste Buslast seit dem Verbinden: ") + PercentText(Meter.PeakPercent()));
}

// Due at the running second's end by the clock; a clock that stands still (in tests)
// only makes it come again.
void TBusLoadPanel::ArmTimer()
{
    // With the end at 5000 and the clock at 4988 it waits 12 ms. An end already reached still
    // waits 1 ms, so a clock that stands still does not make the timer fire without pause.
    if (Meter.Running())
        SecondTimer.start(int(std::max<int64_t>(1, Meter.SecondEndMs() - Clock.NowMs())));
}
