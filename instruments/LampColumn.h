#pragma once

#include <QStringList>
#include <QWidget>

class TImageList;

// A column of named lamps in a sunken frame, lamp n lit while bit n of the reading is set.
// The widget is as high as its lamps need: 17 pixels per lamp and 16 besides.
class TLampColumn : public QWidget {
    Q_OBJECT
public:
    // Images 6 (lit) and 7 (dark) of `lamps` are the lamp pictures.
    explicit TLampColumn(const TImageList& lamps, QWidget* parent = nullptr);

    const QStringList& Names() const { return BitNames; }
    void SetNames(const QStringList& names);
    int32_t Reading() const { return Value; }
    // Readings may come thousands of times a second: the owner repaints when it sees fit.
    void SetReading(int32_t reading);
    // Asks for a repaint of the lamps whose light differs from the screen's, and of nothing else.
    void UpdateChangedLamps();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect LampArea(qsizetype bit) const;

    const TImageList& Pictures;
    QStringList BitNames{QStringLiteral("Bit 0")};
    int32_t Value = 0;
    // Of the lamps of bits 0..31: those the screen shows lit, and those it shows half in each state.
    uint32_t ShownLit = 0;
    uint32_t MixedLamps = 0;
};
