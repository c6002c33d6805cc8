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

void TStatusPanel::setText(const QString& text)
{
    if (text == Text)
        return;
    Text = text;
    RepaintPending = true;
    Clock.Request();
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
    painter.drawText(contentsRect().adjusted(TextLeft, 0, -TextRight, 0), Qt::AlignLeft | Qt::AlignVCenter, Text);
}
