/*
 * Converts stored colours to and from QColor and offers them in a drop-down whose entries carry
 * the stored number as item data. LastIndex marks the entry whose colour counts; it stays on the
 * earlier colour while the last entry asks for a free one.
 */
#include "instruments/ColorBox.h"

#include "ui/Prompts.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {

constexpr uint32_t SystemColorBit = 0x80000000u;

struct TNamedColor {
    const char* Name;
    uint32_t Color;
};
const TNamedColor NamedColors[] = {
    {"Schwarz", 0x000000}, {"Kastanienbraun", 0x000080}, {"Grün", 0x008000}, {"Oliv", 0x008080},
    {"Marineblau", 0x800000}, {"Violett", 0x800080}, {"Petrol", 0x808000}, {"Grau", 0x808080},
    {"Silber", 0xC0C0C0}, {"Rot", 0x0000FF}, {"Limone", 0x00FF00}, {"Gelb", 0x00FFFF},
    {"Blau", 0xFF0000}, {"Fuchsie", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"Weiß", 0xFFFFFF},
};

QPalette::ColorRole SystemColorRole(uint32_t index)
{
    switch (index) {
    case 5: return QPalette::Base;
    case 8: return QPalette::Text;
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;
    case 18: return QPalette::ButtonText;
    default: return QPalette::Window;
    }
}

QIcon Swatch(uint32_t color)
{
    QPixmap picture(24, 14);
    picture.fill(ToQColor(color));
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, so 23 by 13 frames
    // the 24 by 14 picture.
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    return QIcon(picture);
}

} // namespace

QColor ToQColor(uint32_t color)
{
    if (color & SystemColorBit)
        return QApplication::palette().color(SystemColorRole(color & 0xFF));
    // Red is the lowest byte: 0x000080 gives red 128, green 0 and blue 0.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

uint32_t FromQColor(const QColor& color)
{
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

TColorBox::TColorBox(TPrompts& prompts, QWidget* parent)
    : QComboBox(parent)
    , Prompts(prompts)
{
    for (const TNamedColor& named : NamedColors)
        addItem(Swatch(named.Color), QString::fromUtf8(named.Name), named.Color);
    // Has no colour data and must stay last, where CustomIndex() expects it.
    addItem(QStringLiteral("Benutzerdefiniert..."));
    // This signal comes from the user's choice only, so setCurrentIndex in SetColor does not lead
    // back to Chosen.
    connect(this, &QComboBox::activated, this, &TColorBox::Chosen);
}

uint32_t TColorBox::Color() const
{
    return itemData(LastIndex).toUInt();
}

void TColorBox::SetColor(uint32_t color)
{
    int index = findData(color);
    if (index < 0 || index == CustomIndex()) {
        const QString name = color & SystemColorBit ? QStringLiteral("Systemfarbe") : QStringLiteral("Benutzerfarbe");
        // The insertion moves the last entry down: of 17 entries it goes from 16 to 17, and the
        // new colour sits at 16.
        insertItem(CustomIndex(), Swatch(color), name, color);
        index = CustomIndex() - 1;
    }
    LastIndex = index;
    setCurrentIndex(index);
}

void TColorBox::Chosen(int index)
{
    if (index != CustomIndex()) {
        LastIndex = index;
        return;
    }
    // LastIndex has not moved, so the dialog starts from the earlier colour.
    QColor color = ToQColor(Color());
    if (Prompts.ChooseColor(this, color))
        SetColor(FromQColor(color));
    else
        setCurrentIndex(LastIndex);
}
