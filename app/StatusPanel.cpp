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
    RepaintPending = false;
    update();
    RepaintPause.start();
}

void TStatusPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(contentsRect().adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, Text);
}
