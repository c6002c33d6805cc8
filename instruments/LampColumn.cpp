/*
 * Draws one row per bit name and keeps track of what the screen really shows, so that a new
 * reading repaints as little as possible. SetReading only stores the value; UpdateChangedLamps
 * compares it with ShownLit and MixedLamps and requests the areas that differ. paintEvent then
 * draws the requested rows and brings both masks up to date, which makes it the only place that
 * changes them.
 */
#include "instruments/LampColumn.h"

#include "instruments/LampBits.h"
#include "ui/ImageList.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int LitLamp = 6;
constexpr int DarkLamp = 7;

int HeightFor(qsizetype lamps)
{
    // The height is computed in 64 bits and capped at Qt's largest widget size before it becomes
    // an int. Three lamps need 6 + 56 + 5 = 67 pixels.
    return int(std::min<int64_t>(Lamps::ClientHeight(lamps), QWIDGETSIZE_MAX));
}

} // namespace

TLampColumn::TLampColumn(const TImageList& lamps, QWidget* parent)
    : QWidget(parent), Pictures(lamps)
{
    // Qt fills the background before paintEvent, which relies on it: old names are not erased
    // there.
    setAutoFillBackground(true);
    setFixedSize(Lamps::ClientWidth, HeightFor(BitNames.size()));
}

void TLampColumn::SetNames(const QStringList& names)
{
    BitNames = names;
    setFixedSize(Lamps::ClientWidth, HeightFor(BitNames.size()));
    // Needed because an equal number of names leaves the size unchanged, and then no resize would
    // bring a repaint.
    update();
}

void TLampColumn::SetReading(int32_t reading)
{
    Value = reading;
}

QRect TLampColumn::LampArea(qsizetype bit) const
{
    // A pixel more around the picture, for pixel ratios that are no whole number.
    return QRect(Lamps::LampLeft(), int(Lamps::LampTop(bit)), Lamps::Size, Lamps::Size).adjusted(-1, -1, 1, 1);
}

void TLampColumn::UpdateChangedLamps()
{
    // Bits from 32 on stay dark whatever the reading, and the masks have no place for them. With
    // ShownLit 5 and a reading of 6, only bits 0 and 1 are requested.
    const qsizetype lamps = std::min<qsizetype>(BitNames.size(), 32);
    for (qsizetype bit = 0; bit < lamps; ++bit)
        if (Lamps::Lit(Value, bit) != ((ShownLit >> bit & 1u) != 0) || (MixedLamps >> bit & 1u) != 0)
            update(LampArea(bit));
}

void TLampColumn::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const int frameHeight = int(std::min<int64_t>(Lamps::FrameHeight(BitNames.size()), QWIDGETSIZE_MAX));
    const QRect frame(Lamps::FrameLeft, Lamps::FrameTop, Lamps::FrameWidth, frameHeight);
    // A sunken frame: shade above and left, light below and right.
    painter.setPen(palette().color(QPalette::Dark));
    // The light lines come second, so the two corners shared with the dark ones end up light.
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());

    // Only the rows the paint asks for: a column may hold thousands of names.
    constexpr int Pitch = Lamps::Size + Lamps::Spacing;
    const QRegion& painted = event->region();
    const QRect area = painted.boundingRect();
    // One row more at each end covers the rounding and whatever reaches beyond a lamp's own rows.
    // An area from y 100 to 130 gives 89 / 17 - 1 = 4 and 119 / 17 + 1 = 8. Without names, last is
    // -1 and the loop does not run.
    const qsizetype first = std::max<qsizetype>(0, (area.top() - Lamps::LampTop(0)) / Pitch - 1);
    const qsizetype last = std::min<qsizetype>(BitNames.size() - 1, (area.bottom() - Lamps::LampTop(0)) / Pitch + 1);
    // Names start at x 32 and a lamp's area ends at 27, so a repaint of lamps alone skips the
    // text.
    const bool namesPainted = area.right() >= Lamps::NameLeft() - 2;
    painter.setPen(palette().color(QPalette::WindowText));
    for (qsizetype bit = first; bit <= last; ++bit) {
        const int top = int(Lamps::LampTop(bit));
        const bool lit = Lamps::Lit(Value, bit);
        const QRect lamp = LampArea(bit);
        if (painted.intersects(lamp)) {
            Pictures.Draw(painter, Lamps::LampLeft(), top, lit ? LitLamp : DarkLamp);
            if (bit < 32) {
                const uint32_t mask = 1u << bit;
                // Painting is clipped to the requested region, so ShownLit may change only if the
                // lamp's whole area lies in it. A part painted in the same state changes nothing,
                // and a mixed lamp stays marked until it is painted whole.
                if (QRegion(lamp).subtracted(painted).isEmpty()) {
                    ShownLit = lit ? ShownLit | mask : ShownLit & ~mask;
                    MixedLamps &= ~mask;
                } else if (lit != ((ShownLit & mask) != 0)) {
                    MixedLamps |= mask;   // painted in part over the other state
                }
            }
        }
        // The name centred on its lamp, cut at the window's right edge; a lamp's change leaves it be.
        if (namesPainted)
            painter.drawText(QRect(Lamps::NameLeft(), top - 2, width() - Lamps::NameLeft(), Pitch),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, BitNames[bit]);
    }
}
