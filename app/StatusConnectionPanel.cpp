#include "app/StatusConnectionPanel.h"

#include "app/Hauptfenster.h"
#include "core/ConnectionTexts.h"

#include <QPainter>

TStatusConnectionPanel::TStatusConnectionPanel(TMainForm& owner)
    : MainForm(owner)
{
}

void TStatusConnectionPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const TImageList& pictures = MainForm.USBImages();
    const QRect area = contentsRect();
    pictures.Draw(painter, area.left() + 1, area.top() + (area.height() - pictures.Size().height()) / 2,
                  MainForm.ConnectionImage);
    const int textLeft = area.left() + pictures.Size().width() + 5;
    painter.drawText(QRect(textLeft, area.top(), area.right() - textLeft, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, BitRateText(MainForm.Settings().BaudIdx));
}
