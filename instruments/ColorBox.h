#pragma once

#include <QColor>
#include <QComboBox>
#include <cstdint>

class TPrompts;

// Colours as stored: 0x00BBGGRR for plain colours; with the top bit set, a system
// colour whose low byte names a role of the palette.
QColor ToQColor(uint32_t color);
uint32_t FromQColor(const QColor& color);

// A drop-down of named colours with a swatch each, and "Benutzerdefiniert..." at the
// end for any other colour (asked through the prompts).
class TColorBox : public QComboBox {
    Q_OBJECT
public:
    TColorBox(TPrompts& prompts, QWidget* parent = nullptr);

    uint32_t Color() const;
    // A colour without a name gets an entry of its own before "Benutzerdefiniert...".
    void SetColor(uint32_t color);

private:
    void Chosen(int index);
    int CustomIndex() const { return count() - 1; }

    TPrompts& Prompts;
    int LastIndex = 0;
};
