/*
 * Paints a row of LED digits and repaints as little of it as it can. Positions turns the stored
 * reading into characters, UpdateChangedDigits compares them with Shown and requests the areas
 * that differ, and paintEvent draws the requested areas and brings Shown up to date. Gap and
 * DigitArea give both sides the same geometry. Shown records characters only, so a new colour or
 * digit shape needs a full update() by the owner.
 */
#include "instruments/SevenSegmentDisplay.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>

namespace {

// How far the unlit segments are dimmed towards the black background.
constexpr double UnlitShare = 0.16;

QColor Unlit(const QColor& lit)
{
    return QColor::fromRgbF(float(lit.redF() * UnlitShare), float(lit.greenF() * UnlitShare),
                            float(lit.blueF() * UnlitShare));
}

// A bevelled bar from (x1, y) to (x2, y) or, when vertical, from (x, y1) to (x, y2).
QPolygonF Bar(QPointF from, QPointF to, double width)
{
    const double half = width / 2;
    // The gap at both ends keeps bars that share a corner apart: for width 4 a bar is shortened by
    // 1 pixel at each end and bevelled over the next 2.
    const double gap = std::max(1.0, width / 4);
    if (from.y() == to.y()) {
        const double x1 = from.x() + gap, x2 = to.x() - gap, y = from.y();
        return QPolygonF({{x1, y}, {x1 + half, y - half}, {x2 - half, y - half}, {x2, y}, {x2 - half, y + half},
                          {x1 + half, y + half}});
    }
    const double y1 = from.y() + gap, y2 = to.y() - gap, x = from.x();
    return QPolygonF({{x, y1}, {x + half, y1 + half}, {x + half, y2 - half}, {x, y2}, {x - half, y2 - half},
                      {x - half, y1 + half}});
}

bool SamePosition(const SevenSegment::TPosition& a, const SevenSegment::TPosition& b)
{
    return a.Segments == b.Segments && a.Point == b.Point;
}

} // namespace

TSevenSegmentDisplay::TSevenSegmentDisplay(QWidget* parent)
    : QWidget(parent)
{
    // Qt then does not clear the background first, so paintEvent has to cover every pixel it is
    // asked for; its fillRect does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSevenSegmentDisplay::SetDigitShape(int lineWidth, int height, int width)
{
    DigitLineWidth = lineWidth;
    DigitHeight = height;
    DigitWidth = width;
}

SevenSegment::TPositions TSevenSegmentDisplay::Positions() const
{
    return Scaled ? SevenSegment::LayoutScaled(ScaledReading, Fraction) : SevenSegment::Layout(Reading, Fraction);
}

double TSevenSegmentDisplay::Gap() const
{
    // Six digits leave seven gaps, the outer margins included: a width of 209 with digits of 28
    // gives (209 - 168) / 7, about 5.9. Where the digits leave too little room, the gap stays at
    // 2.
    return std::max(2.0, double(width() - SevenSegment::NumDigits * DigitWidth) / (SevenSegment::NumDigits + 1));
}

QRect TSevenSegmentDisplay::DigitArea(int i) const
{
    const double gap = Gap();
    const double left = gap + i * (DigitWidth + gap);
    const double top = (height() - DigitHeight) / 2.0;
    const double dot = std::max(2.0, double(DigitLineWidth));   // the point stands in the gap
    const double reach = std::max(DigitWidth + gap, DigitWidth + (gap + dot) / 2);
    // Cut to the widget because paintEvent records a position only when its whole area was
    // painted, and no pixel outside the widget is ever part of the painted region.
    return QRectF(left, top, reach, DigitHeight).toAlignedRect().adjusted(-1, -1, 1, 1).intersected(rect());
}

void TSevenSegmentDisplay::UpdateChangedDigits()
{
    const SevenSegment::TPositions positions = Positions();
    for (int i = 0; i < SevenSegment::NumDigits; ++i)
        if (!Shown[i] || !SamePosition(*Shown[i], positions[i]))
            update(DigitArea(i));
}

void TSevenSegmentDisplay::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const SevenSegment::TPositions positions = Positions();
    const int n = SevenSegment::NumDigits;
    const double gap = Gap();
    const double t = DigitLineWidth;
    const double top = (height() - DigitHeight) / 2.0;
    const QColor dim = Unlit(Lit);
    const QRegion& painted = event->region();
    for (int i = 0; i < n; ++i) {
        const QRect area = DigitArea(i);
        if (!painted.intersects(area))
            continue;
        // Areas of neighbours overlap slightly, so repainting one position touches the next. A
        // position painted only in part keeps its record as long as its character is unchanged.
        if (QRegion(area).subtracted(painted).isEmpty())
            Shown[i] = positions[i];
        else if (Shown[i] && !SamePosition(*Shown[i], positions[i]))
            Shown[i].reset();   // painted in part over another character
        const double left = gap + i * (DigitWidth + gap);
        const double right = left + DigitWidth;
        // Bars are centred on these lines, so the lines run half a segment width inside the
        // digit's box.
        const double yTop = top + t / 2, yMid = top + DigitHeight / 2.0, yBottom = top + DigitHeight - t / 2;
        const double xLeft = left + t / 2, xRight = right - t / 2;
        const QPolygonF segments[7] = {
            Bar({xLeft, yTop}, {xRight, yTop}, t),          // a
            Bar({xRight, yTop}, {xRight, yMid}, t),         // b
            Bar({xRight, yMid}, {xRight, yBottom}, t),      // c
            Bar({xLeft, yBottom}, {xRight, yBottom}, t),    // d
            Bar({xLeft, yMid}, {xLeft, yBottom}, t),        // e
            Bar({xLeft, yTop}, {xLeft, yMid}, t),           // f
            Bar({xLeft, yMid}, {xRight, yMid}, t),          // g
        };
        for (int s = 0; s < 7; ++s) {
            painter.setBrush(positions[i].Segments & (1 << s) ? Lit : dim);
            painter.drawPolygon(segments[s]);
        }
        painter.setBrush(positions[i].Point ? Lit : dim);
        const double dot = std::max(2.0, t);
        painter.drawRect(QRectF(right + (gap - dot) / 2, top + DigitHeight - dot, dot, dot));
    }
}
