/*
 * Draws a round gauge as a cached picture of the dial with the needle painted over it. A change of
 * scale, size, colour or caption goes through Invalidate, which drops the picture, and the next
 * paintEvent builds it anew. A moved needle goes through UpdateNeedle, which requests only the
 * areas of the old and the new needle. For this paintEvent records in NeedleOnScreen and
 * WholeNeedle what the screen holds after each paint.
 */
#include "instruments/GaugeDial.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

namespace {

constexpr double StartAngle = 225;   // degrees counter-clockwise from three o'clock
constexpr double SweepAngle = 270;   // clockwise
const QPointF ShadowOffset(1.5, 2.5);   // the needle's shadow falls down and to the right
constexpr int AntialiasMargin = 2;

// Fraction 0 gives 225 degrees at the lower left, 0.5 gives 90, straight up, and 1 gives -45 at
// the lower right. Fractions outside 0 to 1 continue past the ends, which the stop pins make use
// of.
double AngleOf(double fraction)
{
    return StartAngle - SweepAngle * fraction;
}

// The ring between two radii over part of the arc.
QPainterPath ArcRing(QPointF centre, double outer, double inner, double from, double to)
{
    const QRectF outerBox(centre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer));
    const QRectF innerBox(centre - QPointF(inner, inner), QSizeF(2 * inner, 2 * inner));
    QPainterPath ring;
    // The path runs clockwise along the outer edge, a negative sweep in Qt, and back along the
    // inner one. arcTo joins the two edges with a straight line, and closing the path adds the
    // other end.
    ring.arcMoveTo(outerBox, AngleOf(from));
    ring.arcTo(outerBox, AngleOf(from), -SweepAngle * (to - from));
    ring.arcTo(innerBox, AngleOf(to), SweepAngle * (to - from));
    ring.closeSubpath();
    return ring;
}

} // namespace

TGaugeDial::TGaugeDial(QWidget* parent)
    : QWidget(parent), Size(GaugeSizeFor(1))
{
    // Qt then does not erase the background, so paintEvent has to cover its whole region. The dial
    // picture does this, being filled with the window colour before anything is drawn on it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(Size.Pixels, Size.Pixels);
}

void TGaugeDial::Invalidate()
{
    // A null picture is what makes paintEvent draw the dial again.
    DialPicture = QPixmap();
    update();
}

void TGaugeDial::SetScale(const TGaugeScale& scale)
{
    GaugeScale = scale;
    Invalidate();
}

void TGaugeDial::SetGaugeSize(const TGaugeSize& size)
{
    Size = size;
    setFixedSize(Size.Pixels, Size.Pixels);
    Invalidate();
}

void TGaugeDial::SetFaceColor(const QColor& color)
{
    Face = color;
    Invalidate();
}

void TGaugeDial::SetBandColor(TGaugeBand band, const QColor& color)
{
    Bands[int(band)] = color;
    Invalidate();
}

void TGaugeDial::SetCaption(const QString& caption)
{
    Unit = caption;
    Invalidate();
}

double TGaugeDial::TickRadius() const
{
    return Size.Pixels / 2.0 - Margin - 5;
}

QPointF TGaugeDial::ArcPoint(double fraction, double radius) const
{
    const double angle = AngleOf(fraction) * std::numbers::pi / 180;
    // Screen y grows downwards, hence the minus before the sine: at fraction 0.5 the point lies
    // straight above the centre.
    return QPointF(Size.Pixels / 2.0 + radius * std::cos(angle), Size.Pixels / 2.0 - radius * std::sin(angle));
}

QFont TGaugeDial::LabelFont() const
{
    QFont labels = font();
    labels.setBold(true);
    labels.setPointSize(Size.FontPoints);
    return labels;
}

void TGaugeDial::UpdateNeedle()
{
    const QRect area = NeedleArea();
    // Skipped only if this value was painted whole and the screen holds exactly its area. The area
    // is compared as well because a new scale can turn the same value to another angle.
    if (WholeNeedle == NeedleValue && NeedleOnScreen == QRegion(area))
        return;
    // The old area is included so that the dial picture wipes out the needle there.
    update(NeedleOnScreen.united(area));
}

void TGaugeDial::paintEvent(QPaintEvent* event)
{
    const qreal ratio = devicePixelRatioF();
    // A changed pixel ratio, as after a move to another screen, also calls for a new picture.
    if (DialPicture.isNull() || DialPicture.devicePixelRatio() != ratio) {
        // Counted in device pixels and rounded up: a width of 101 at ratio 1.5 gives 152.
        DialPicture = QPixmap(QSize(qCeil(width() * ratio), qCeil(height() * ratio)));
        // Set before the painter is opened, so that PaintDial can work in widget coordinates at
        // any ratio.
        DialPicture.setDevicePixelRatio(ratio);
        DialPicture.fill(palette().color(QPalette::Window));
        QPainter dial(&DialPicture);
        dial.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        PaintDial(dial);
    }
    const QRegion& painted = event->region();
    const QRect area = NeedleArea();
    QPainter painter(this);
    // Rectangle by rectangle the picture is a plain copy; under a clip of several it would be
    // blended span by span, split over Qt's worker threads.
    for (const QRect& part : painted) {
        painter.setClipRect(part);
        painter.drawPixmap(0, 0, DialPicture);
    }
    // Qt still confines the painter to the event's region, so a needle partly outside it is drawn
    // only in part.
    painter.setClipping(false);
    if (painted.intersects(area)) {
        painter.setRenderHint(QPainter::Antialiasing);
        PaintNeedle(painter);
    }
    // Outside the painted region the screen keeps what earlier paints left.
    NeedleOnScreen = NeedleOnScreen.subtracted(painted).united(painted.intersected(area));
    // The value counts as shown only if this paint covered the whole needle area. Otherwise
    // WholeNeedle stays empty and the next UpdateNeedle asks for a repaint even with the same
    // value. Without a needle the area is empty and counts as covered.
    WholeNeedle.reset();
    if (QRegion(area).subtracted(painted).isEmpty())
        WholeNeedle = NeedleValue;
}

// Later layers lie over earlier ones, so the order of the steps decides what remains visible.
void TGaugeDial::PaintDial(QPainter& painter) const
{
    const double half = Size.Pixels / 2.0;
    const QPointF centre(half, half);
    const double faceRadius = half - Margin;

    // The bezel: a black ring with a light edge above and a shade below.
    QLinearGradient bezel(0, 0, 0, Size.Pixels);
    bezel.setColorAt(0, QColor(96, 96, 100));
    bezel.setColorAt(0.5, QColor(24, 24, 26));
    bezel.setColorAt(1, QColor(8, 8, 8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(bezel);
    painter.drawEllipse(centre, half - 0.5, half - 0.5);
    QLinearGradient rim(0, Margin, 0, Size.Pixels - Margin);
    rim.setColorAt(0, QColor(10, 10, 10));
    rim.setColorAt(1, QColor(150, 150, 155));
    painter.setBrush(rim);
    // The face drawn next covers all of this except a ring 1.5 wide.
    painter.drawEllipse(centre, faceRadius + 1.5, faceRadius + 1.5);

    // The face, a little deeper towards its edge.
    QRadialGradient face(centre, faceRadius);
    face.setColorAt(0, Face);
    face.setColorAt(0.82, Face);
    face.setColorAt(1, Face.darker(118));
    painter.setBrush(face);
    painter.drawEllipse(centre, faceRadius, faceRadius);

    // The bands come first, so that the tick marks stay visible on top of them.
    PaintBands(painter);
    PaintTicks(painter);

    // The unit below the pivot.
    painter.setPen(Qt::black);
    painter.setFont(LabelFont());
    const QFontMetricsF metrics(painter.font());
    const double captionWidth = faceRadius * 1.2;
    // A long unit is cut with an ellipsis instead of running on towards the bezel.
    const QString caption = metrics.elidedText(Unit, Qt::ElideRight, captionWidth);
    painter.drawText(QRectF(half - captionWidth / 2, half + faceRadius * 0.38, captionWidth, metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, caption);

    // A faint reflection of the glass over the upper half.
    QLinearGradient glass(0, Margin, 0, half);
    glass.setColorAt(0, QColor(255, 255, 255, 36));
    glass.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glass);
    painter.drawEllipse(QRectF(half - faceRadius * 0.8, Margin + 2, faceRadius * 1.6, faceRadius * 0.9));
}

void TGaugeDial::PaintBands(QPainter& painter) const
{
    const QPointF centre(Size.Pixels / 2.0, Size.Pixels / 2.0);
    const double outer = TickRadius();
    for (TGaugeBand band : {TGaugeBand::Min, TGaugeBand::Mid, TGaugeBand::Max}) {
        // A band for which the scale gives no span is left out.
        if (const auto span = GaugeScale.Band(band)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Bands[int(band)]);
            // The band reaches inwards exactly as far as a sub tick.
            painter.drawPath(ArcRing(centre, outer, outer - SubTickLength, span->From, span->To));
        }
    }
}

void TGaugeDial::PaintTicks(QPainter& painter) const
{
    const QPointF centre(Size.Pixels / 2.0, Size.Pixels / 2.0);
    const double outer = TickRadius();
    const int mainTicks = GaugeScale.DrawnMainTicks();
    const int subTicks = GaugeScale.DrawnSubTicks();

    // The scale line along the outer ends of the ticks.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, std::max(1.0, Size.LineWidth / 2.0), Qt::SolidLine, Qt::FlatCap));
    const QRectF ring(centre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer));
    // drawArc counts in sixteenths of a degree and takes a negative span as clockwise: the start
    // is 3600 and the span -4320.
    painter.drawArc(ring, int(AngleOf(0) * 16), int(-SweepAngle * 16));

    // Stop pins just beyond both ends of the scale.
    painter.setPen(QPen(QColor(0, 0, 90), 0.8));
    painter.setBrush(QColor(40, 90, 210));
    // The first term turns 8 pixels along the arc into a fraction of the scale: with outer at 100
    // the arc is about 471 long, which gives 0.017. The second term moves larger pins further out.
    const double pin = 8.0 / (std::numbers::pi * outer * SweepAngle / 180) + CircleRadius / outer;
    for (double fraction : {-pin, 1 + pin})
        painter.drawEllipse(ArcPoint(fraction, outer - SubTickLength / 2.0), CircleRadius, CircleRadius);

    // Also protects the divisions by mainTicks below from zero.
    if (mainTicks == 0)
        return;
    if (subTicks > 0) {
        painter.setPen(QPen(Qt::black, std::max(1.0, Size.LineWidth / 2.0), Qt::SolidLine, Qt::FlatCap));
        // With 10 main and 5 sub ticks there are 50 positions. Multiples of 5 are skipped in the
        // loop, as the main ticks are drawn there.
        const int positions = mainTicks * subTicks;
        for (int i = 1; i < positions; ++i)
            if (i % subTicks != 0)
                painter.drawLine(ArcPoint(double(i) / positions, outer), ArcPoint(double(i) / positions, outer - SubTickLength));
    }
    painter.setPen(QPen(Qt::black, Size.LineWidth, Qt::SolidLine, Qt::FlatCap));
    // Both ends get a tick, so 10 divisions have 11 ticks.
    for (int i = 0; i <= mainTicks; ++i)
        painter.drawLine(ArcPoint(double(i) / mainTicks, outer), ArcPoint(double(i) / mainTicks, outer - MainTickLength));

    // Labels inside the main ticks, kept clear of them whatever their width.
    painter.setFont(LabelFont());
    const QFontMetricsF metrics(painter.font());
    for (int i = 0; i <= mainTicks; ++i) {
        const QString label = QString::number(GaugeScale.MainTickValue(i));
        const QSizeF box(metrics.horizontalAdvance(label), metrics.ascent());
        const double angle = AngleOf(double(i) / mainTicks) * std::numbers::pi / 180;
        // Estimates how far the label extends from its middle towards the tick. A box 30 wide and
        // 10 high needs 5 at the top of the dial but 15 at nine o'clock.
        const double reach = (std::abs(std::cos(angle)) * box.width() + std::abs(std::sin(angle)) * box.height()) / 2;
        const QPointF middle = ArcPoint(double(i) / mainTicks, outer - MainTickLength - 3 - reach);
        // Text drawn at a point starts at the left end of its baseline, so the middle is shifted
        // left by half the width and down towards the baseline.
        painter.drawText(QPointF(middle.x() - box.width() / 2, middle.y() + box.height() / 2 - metrics.descent() / 2),
                         label);
    }
}

QPainterPath TGaugeDial::NeedlePath() const
{
    const double length = TickRadius() - 3;
    const double tail = length * 0.18;
    const double base = Size.LineWidth + 1.5;
    const double tip = std::max(0.6, Size.LineWidth / 2.5);

    // Pointing right from the pivot; the painter turns it onto the scale.
    QPainterPath needle;
    needle.moveTo(-tail, -base * 0.8);
    needle.lineTo(0, -base);
    needle.lineTo(length, -tip);
    needle.lineTo(length, tip);
    needle.lineTo(0, base);
    needle.lineTo(-tail, base * 0.8);
    needle.closeSubpath();
    return needle;
}

QRect TGaugeDial::NeedleArea() const
{
    // An empty area makes paintEvent skip PaintNeedle, while UpdateNeedle still clears a needle
    // left on the screen.
    if (!GaugeScale.HasNeedle())
        return {};
    const double half = Size.Pixels / 2.0;
    QTransform turn;
    turn.translate(half, half);
    // Painter rotation is clockwise on the screen while AngleOf counts counter-clockwise, hence
    // the minus: -90 turns the needle from right to up.
    turn.rotate(-AngleOf(GaugeScale.ArcFraction(NeedleValue)));
    const QRectF needle = turn.map(NeedlePath()).boundingRect();
    const double hub = CenterRadius + 1;
    // Shadow and hub must be included: whatever PaintNeedle drew outside this area would remain
    // when the needle moves on.
    const QRectF all = needle.united(needle.translated(ShadowOffset))
                           .united(QRectF(half - hub, half - hub, 2 * hub, 2 * hub));
    // Rounding outwards and the margin take in the soft edges of antialiasing.
    return all.toAlignedRect().adjusted(-AntialiasMargin, -AntialiasMargin, AntialiasMargin, AntialiasMargin);
}

void TGaugeDial::PaintNeedle(QPainter& painter) const
{
    const double half = Size.Pixels / 2.0;
    const QPointF centre(half, half);
    const double fraction = GaugeScale.ArcFraction(NeedleValue);
    const QPainterPath needle = NeedlePath();

    painter.save();
    painter.translate(centre);
    painter.rotate(-AngleOf(fraction));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 55));
    painter.save();
    // The rotation is undone for the shift and then applied again. The offset thus follows the
    // screen's directions, and the shadow falls the same way at every needle angle.
    painter.rotate(AngleOf(fraction));
    painter.translate(ShadowOffset);
    painter.rotate(-AngleOf(fraction));
    painter.drawPath(needle);   // shadow, cast down and to the right
    painter.restore();
    painter.setBrush(Qt::black);
    painter.drawPath(needle);
    painter.restore();

    // The grey hub over the pivot.
    QRadialGradient hub(centre - QPointF(CenterRadius / 3.0, CenterRadius / 3.0), CenterRadius * 1.4);
    hub.setColorAt(0, QColor(235, 235, 235));
    hub.setColorAt(0.6, QColor(150, 150, 150));
    hub.setColorAt(1, QColor(80, 80, 80));
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(hub);
    // Drawn after the rotation is restored, so its highlight stays at the upper left whatever the
    // needle shows.
    painter.drawEllipse(centre, CenterRadius, CenterRadius);
}
