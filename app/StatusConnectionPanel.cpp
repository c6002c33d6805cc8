/*
 * Paints the connection picture with the bit rate beside it, asking the connection and the
 * settings afresh at each paint. It holds only references, so all three sources must outlive the
 * panel.
 */
#include "app/StatusConnectionPanel.h"

#include "app/Connection.h"
#include "bus/ConnectionTexts.h"
#include "core/Settings.h"
#include "ui/ImageList.h"

#include <QPainter>

TStatusConnectionPanel::TStatusConnectionPanel(TRefreshClock& clock, const TImageList& pictures,
                                               const TConnection& connection, const TSettings& settings)
    : TStatusPanel(clock)
    , Pictures(pictures)
    , Connection(connection)
    , Settings(settings)
{
}

void TStatusConnectionPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    // Centred vertically: a picture 16 high in an area of 20 starts 2 below its top. The picture's
    // enum value serves as index into the image list, so the two orders must match.
    Pictures.Draw(painter, area.left() + 1, area.top() + (area.height() - Pictures.Size().height()) / 2,
                  static_cast<int>(Connection.Picture()));
    const int textLeft = area.left() + Pictures.Size().width() + 5;
    painter.drawText(QRect(textLeft, area.top(), area.right() - textLeft, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, BitRateText(Settings.BaudIdx));
}
