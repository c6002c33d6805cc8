/*
 * Turns the data bytes of a CAN frame into eight characters for display, by code page 437 with
 * control codes as dots.
 */
#include "lists/AsciiText.h"

#include <algorithm>

namespace {

// Bytes 128 to 255 as code page 437 draws them.
constexpr char16_t UpperHalf[] =
    u"ÇüéâäàåçêëèïîìÄÅ"
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩"
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// 128 characters and the terminator, so index 0 to 127 stays inside the table.
static_assert(std::size(UpperHalf) == 129);

} // namespace

QChar Cp437Char(uint8_t byte)
{
    if (byte < 0x20)
        return QLatin1Char('.');
    if (byte == 0x7F)
        return QChar(u'⌂');
    if (byte < 0x80)
        return QLatin1Char(char(byte));
    return QChar(UpperHalf[byte - 0x80]);
}

QString AsciiText(const TCanMessage& message)
{
    // Bytes not shown stay blank.
    QString text(8, QLatin1Char(' '));
    const int shown = DataBytesShown(message);
    for (int i = 0; i < shown; ++i)
        text[i] = Cp437Char(message.Data[i]);
    return text;
}
