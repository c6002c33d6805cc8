#pragma once

#include "instruments/GaugeScale.h"

#include <QColor>
#include <QPixmap>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <optional>

// A round needle gauge: a 270-degree scale running clockwise from the lower left over
// the top to the lower right, main ticks with integer labels, sub ticks, three coloured
// range bands, the unit caption and a needle held at the ends of the scale. It knows
// nothing of frames or terms; whoever owns it sets the scale and the needle's value.
// Everything but the needle is drawn once into a picture at the screen's pixel ratio,
// so moving the needle repaints little: UpdateNeedle repaints only where it was and is.
class TGaugeDial : public QWidget {
    Q_OBJECT
public:
    static constexpr int Margin = 7;
    static constexpr int CenterRadius = 8;
    static constexpr int CircleRadius = 3;
    static constexpr int MainTickLength = 17;
    static constexpr int SubTickLength = 8;

    explicit TGaugeDial(QWidget* parent = nullptr);

    const TGaugeScale& Scale() const { return GaugeScale; }
    void SetScale(const TGaugeScale& scale);
    // Width and height, needle and tick width and font size; the widget takes that size.
    const TGaugeSize& GaugeSize() const { return Size; }
    void SetGaugeSize(const TGaugeSize& size);

    QColor FaceColor() const { return Face; }
    void SetFaceColor(const QColor& color);
    QColor BandColor(TGaugeBand band) const { return Bands[int(band)]; }
    void SetBandColor(TGaugeBand band, const QColor& color);
    QString Caption() const { return Unit; }
    void SetCaption(const QString& caption);

    float Position() const { return NeedleValue; }
    // Readings may come thousands of times a second: the owner repaints when it sees fit.
    void SetPosition(float value) { NeedleValue = value; }
    // Asks for a repaint of the needle's old and new place, nothing if it stands where painted.
    void UpdateNeedle();

    // Radius of the tick ring's outer edge, and the screen point of a place on the arc.
    double TickRadius() const;
    QPointF ArcPoint(double fraction, double radius) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Invalidate();
    void PaintDial(QPainter& painter) const;
    void PaintBands(QPainter& painter) const;
    void PaintTicks(QPainter& painter) const;
    void PaintNeedle(QPainter& painter) const;
    // What the needle, its shadow and the hub may touch, antialiasing included.
    QRect NeedleArea() const;
    QPainterPath NeedlePath() const;
    QFont LabelFont() const;

    TGaugeScale GaugeScale;
    TGaugeSize Size;
    QColor Face = Qt::white;
    QColor Bands[3] = {QColor(0, 128, 0), QColor(255, 255, 0), QColor(255, 0, 0)};
    QString Unit = QStringLiteral("x");
    float NeedleValue = 0;
    QPixmap DialPicture;   // all but the needle; null when it needs drawing again
    QRegion NeedleOnScreen;              // where the paints so far left needle pixels
    std::optional<float> WholeNeedle;    // the value the last paint drew the whole needle of
};
