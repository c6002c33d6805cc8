/*
 * Shows a text in a sunken frame and limits how often it is repainted. A change while idle
 * repaints at once and starts a pause; changes during the pause are only noted, and its end paints
 * the latest of them.
 */
#include "app/StatusPanel.h"

#include <QPainter>

namespace {
constexpr int RepaintPauseMs = 40;
}

TStatusPanel::TStatusPanel(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RepaintPause.setSingleShot(true);
    RepaintPause.setInterval(RepaintPauseMs);
    connect(&RepaintPause, &QTimer::timeout, this, &TStatusPanel::PauseEnded);
}

void TStatusPanel::setText(const QString& text)
{
    if (text == Text)
        return;
    Text = text;
    if (RepaintPause.isActive()) {
        RepaintPending = true;
        return;
    }
    update();
    RepaintPause.start();
}

void TStatusPanel::PauseEnded()
{
    if (!RepaintPending)
        return;
    // The pause starts again after this late repaint, so a steady stream of changes keeps the same
    // pace.
    RepaintPending = false;
    update();
    RepaintPause.start();
}

namespace {
constexpr int TextLeft = 3;
constexpr int TextRight = 2;
}

int TStatusPanel::WidthFor(const QString& text) const
{
    // Must add the same margins that paintEvent takes off: with a frame 1 wide, a text of 50 needs
    // 57.
    return 2 * frameWidth() + TextLeft + fontMetrics().horizontalAdvance(text) + TextRight;
}

void TStatusPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(contentsRect().adjusted(TextLeft, 0, -TextRight, 0), Qt::AlignLeft | Qt::AlignVCenter, Text);
}
