#include "ui/StatusPanel.h"

#include "core/RefreshClock.h"

#include <QPainter>

namespace {
// A counter that changes with every batch is read as well at ten changes a second.
constexpr qint64 RepaintPauseMs = 100;
}

TStatusPanel::TStatusPanel(TRefreshClock& clock, QWidget* parent)
    : QFrame(parent)
    , Clock(clock)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
    connect(&Clock, &TRefreshClock::Tick, this, &TStatusPanel::Beat);
}

QString TStatusPanel::text() const
{
    if (CountPending) {
        CountPending = false;
        Text = CountPrefix + QString::number(Count);
    }
    return Text;
}

void TStatusPanel::setText(const QString& text)
{
    if (text == this->text())
        return;
    ShowsCount = false;
    Text = text;
    Changed(Text.size());
}

namespace {
qsizetype DigitCount(uint64_t number)
{
    qsizetype digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}
}

void TStatusPanel::SetCount(QLatin1StringView prefix, uint64_t count)
{
    if (ShowsCount && count == Count && prefix == CountPrefix)
        return;
    ShowsCount = true;
    CountPrefix = prefix;
    Count = count;
    CountPending = true;
    Changed(prefix.size() + DigitCount(count));
}

void TStatusPanel::Changed(qsizetype textSize)
{
    if (textSize > LongestText) {
        LongestText = textSize;
        WidenToFit();
    }
    RepaintPending = true;
    Clock.Request();
}

// A panel of fixed width widens for a text longer than it was made for (a count of many
// digits) rather than cut it; one that stretches shows what the bar leaves it.
void TStatusPanel::WidenToFit()
{
    const int needed = WidthFor(text());
    if (minimumWidth() != maximumWidth() || needed <= width())
        return;
    setFixedWidth(needed);
}

void TStatusPanel::Beat()
{
    if (!RepaintPending)
        return;
    if (SinceRepaint.isValid() && SinceRepaint.elapsed() < RepaintPauseMs) {
        Clock.Request();   // on a later beat, with whatever else is painted then
        return;
    }
    RepaintPending = false;
    SinceRepaint.start();
    update();
}

namespace {
constexpr int TextLeft = 3;
constexpr int TextRight = 2;
}

int TStatusPanel::WidthFor(const QString& text) const
{
    return 2 * frameWidth() + TextLeft + fontMetrics().horizontalAdvance(text) + TextRight;
}

void TStatusPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(contentsRect().adjusted(TextLeft, 0, -TextRight, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}
