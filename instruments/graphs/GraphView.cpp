/*
 * Draws stacked plots over one time axis and turns mouse, keys and drops into changes of the graph
 * model. Geometry is derived afresh from widget size, font and plot count, so painting and hit
 * testing agree by sharing PlotRect, TimeAt and XOf. Painting also records the legend rectangles
 * that later clicks are tested against. For each shown series it reduces the samples into one
 * shared buffer, which the step names read directly afterwards. User actions change the model or
 * the cursors and emit Changed; whoever listens must repaint, since just the zoom rectangle asks
 * for an update here.
 */
#include "instruments/graphs/GraphView.h"

#include "instruments/graphs/AxisTicks.h"
#include "ui/SignalDrag.h"

#include <QActionGroup>
#include <QDragEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int PlotGap = 6;
constexpr int RightMargin = 12;
constexpr int TopMargin = 6;
// Manhattan distance in pixels below which a press and release still count as a click; a zoom
// rectangle must also exceed it in a direction to zoom there.
constexpr int ClickSlop = 4;
constexpr double WheelStep = 0.8;   // one notch narrows the view to 80 %

const QColor PlotBackground(255, 255, 255);
const QColor GridColour(226, 226, 226);
const QColor FrameColour(150, 150, 150);
const QColor CursorColour(40, 40, 40);

// Six significant digits hide the rounding noise of a subtraction. Large changes switch to
// exponent form: 1234567 becomes 1,23457e+06.
QString Delta(double value)
{
    return QString::number(value, 'g', 6).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString WithUnit(const QString& text, const QString& unit)
{
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

} // namespace

TGraphView::TGraphView(TGraphModel& model, QWidget* parent) : QWidget(parent), Model(model)
{
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Every paint covers the whole widget: what lies beneath need not be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves then arrive while a button is held, which is all that dragging needs.
    setMouseTracking(false);
    setMinimumSize(240, 160);
    setToolTip(QStringLiteral("Mausrad: Zeit zoomen, Umschalt+Mausrad: Werte zoomen, Ziehen: verschieben, "
                              "rechte Taste ziehen: Ausschnitt zoomen, Klick: Zeitcursor, Umschalt+Klick: zweiter Cursor, "
                              "Ende: Folgen, Pos1: Alles zeigen"));
}

QColor TGraphView::PaletteColour(int index)
{
    static const QColor colours[GraphPaletteSize] = {
        {0, 90, 181}, {214, 40, 30}, {0, 135, 60}, {225, 115, 0}, {120, 55, 170},
        {0, 145, 155}, {180, 35, 120}, {115, 80, 40}, {85, 85, 85}, {150, 140, 0},
    };
    return colours[std::clamp(index, 0, GraphPaletteSize - 1)];
}

// Measured from a fixed sample text instead of the current labels, so the plots' left edge stays
// put while values change.
int TGraphView::AxisWidth() const
{
    return fontMetrics().horizontalAdvance(QStringLiteral("-0000000,00")) + 10;
}

int TGraphView::TimeAxisHeight() const
{
    return fontMetrics().height() + 10;
}

QRect TGraphView::PlotsArea() const
{
    // The floor of 10 pixels keeps width and height usable as divisors when the widget is tiny.
    return QRect(AxisWidth(), TopMargin, std::max(width() - AxisWidth() - RightMargin, 10),
                 std::max(height() - TopMargin - TimeAxisHeight(), 10));
}

QRect TGraphView::PlotRect(int plot) const
{
    const QRect area = PlotsArea();
    const int plots = std::max(Model.PlotCount(), 1);
    // With 300 pixels and three plots each gets (300 - 12) / 3 = 96, with tops at offsets 0, 102
    // and 204. The integer division may leave a few pixels unused at the bottom.
    const int each = (area.height() - (plots - 1) * PlotGap) / plots;
    return QRect(area.left(), area.top() + plot * (each + PlotGap), area.width(), each);
}

// Looks at the height alone, so the value labels left of a plot belong to it too. For plots at
// rows 0 to 95 and 102 to 197, rows 96 to 100 of the gap go to the upper plot and row 101 to the
// lower; above the first plot the answer is 0.
int TGraphView::PlotAt(QPoint point) const
{
    for (int plot = 0; plot < Model.PlotCount(); ++plot) {
        const QRect rect = PlotRect(plot);
        if (point.y() < rect.bottom() + PlotGap)
            return point.y() >= rect.top() - PlotGap ? plot : std::max(plot - 1, 0);
    }
    return Model.PlotCount();
}

// LastPlot may point past the end, after plots were removed or a drop below the last one, so it is
// limited on reading. Without plots the result is 0.
int TGraphView::CurrentPlot() const
{
    return std::clamp(LastPlot, 0, std::max(Model.PlotCount() - 1, 0));
}

// Inverse of XOf. With the area starting at 100, 500 wide and a span of 10 s, x = 350 is 5 s after
// the view start. Points outside the area give times outside the view; nothing is clamped.
int64_t TGraphView::TimeAt(double x) const
{
    const QRect area = PlotsArea();
    return Model.ViewStartUs + std::llround((x - area.left()) / area.width() * double(Model.ViewSpanUs));
}

double TGraphView::XOf(int64_t timeUs) const
{
    const QRect area = PlotsArea();
    // The difference is taken in whole microseconds before the conversion, so large timestamps
    // lose no precision.
    return area.left() + double(timeUs - Model.ViewStartUs) / double(Model.ViewSpanUs) * area.width();
}

// Min lies on the lower edge and Max on the upper. The edge is top plus height because
// QRect::bottom() is one pixel less. For an axis of 0 to 10 in a rectangle at 100 with height 200,
// the value 2.5 gives 300 - 50 = 250. Max must differ from Min.
double TGraphView::ValueToY(double value, const TValueAxis& axis, const QRect& rect) const
{
    return rect.top() + rect.height() - (value - axis.Min) / (axis.Max - axis.Min) * rect.height();
}

double TGraphView::YToValue(double y, const TValueAxis& axis, const QRect& rect) const
{
    return axis.Min + (rect.top() + rect.height() - y) / rect.height() * (axis.Max - axis.Min);
}

// Tests the rectangles of the last paint, not a fresh layout; the pointers belong to the model.
TGraphSeries* TGraphView::LegendSeriesAt(QPoint point) const
{
    for (const TLegendEntry& entry : Legend)
        if (entry.Rect.contains(point))
            return entry.Series;
    return nullptr;
}

// --- painting

void TGraphView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Emptied ahead of the early return, so a graph without plots leaves no entries to click on.
    Legend.clear();
    if (Model.PlotCount() == 0) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Signale aus der Liste links hierher ziehen oder doppelklicken"));
        return;
    }
    for (int plot = 0; plot < Model.PlotCount(); ++plot)
        PaintPlot(painter, plot);
    PaintTimeAxis(painter);
    // Keeps cursors outside the view from being drawn over the labels; the extra pixel leaves room
    // for a line on the right edge.
    painter.setClipRect(PlotsArea().adjusted(0, 0, 1, 1));
    if (Cursor)
        PaintCursor(painter, *Cursor, Qt::SolidLine);
    if (SecondCursor)
        PaintCursor(painter, *SecondCursor, Qt::DashLine);
    painter.setClipping(false);
    // Legend and readout come after curves and cursors so that these do not run through the text.
    // The readout needs the legend's lower edge as its starting height.
    for (int plot = 0; plot < Model.PlotCount(); ++plot) {
        const QRect rect = PlotRect(plot);
        const int legendBottom = PaintLegend(painter, plot, rect);
        PaintReadout(painter, plot, rect, legendBottom);
    }
    if (Dragging == TDrag::Zoom && Moved) {
        painter.setPen(QPen(CursorColour, 1, Qt::DashLine));
        painter.setBrush(QColor(0, 90, 181, 30));
        painter.drawRect(QRect(PressPos, DragPos).normalized());
    }
}

void TGraphView::PaintPlot(QPainter& painter, int plot)
{
    const QRect rect = PlotRect(plot);
    painter.fillRect(rect, PlotBackground);
    const TValueAxis axis = Model.ValueRange(plot);
    const QFontMetrics metrics = fontMetrics();

    // Value grid and labels: as many as fit two text lines apart.
    const TAxisTicks values = AxisTicks(axis.Min, axis.Max, std::max(rect.height() / (2 * metrics.height()), 1));
    painter.setPen(GridColour);
    for (double value : values.Values)
        painter.drawLine(QPointF(rect.left(), std::round(ValueToY(value, axis, rect)) + 0.5),
                         QPointF(rect.right() + 1, std::round(ValueToY(value, axis, rect)) + 0.5));
    painter.setPen(palette().color(QPalette::WindowText));
    for (double value : values.Values) {
        const int y = int(std::round(ValueToY(value, axis, rect)));
        const QRect label(0, y - metrics.height() / 2, rect.left() - 6, metrics.height());
        // Lets a label stick out of the plot by half a text line, as one centred on the edge does,
        // and drops those further out, which would run into the neighbouring plot's labels.
        if (label.top() >= rect.top() - metrics.height() / 2 && label.bottom() <= rect.bottom() + metrics.height() / 2)
            DrawLabel(painter, label, Qt::AlignRight | Qt::AlignVCenter, GermanNumber(value, values.Decimals));
    }

    // Time grid, shared by every plot.
    const int64_t origin = Model.OriginUs.value_or(0);
    // Ticks are chosen in seconds since the origin and turned back into microseconds for XOf. With
    // the origin at 5 s and the view starting at 7 s, lo is 2 and a tick at 2.5 is drawn at 7.5 s.
    const double lo = double(Model.ViewStartUs - origin) / 1e6;
    const double hi = lo + double(Model.ViewSpanUs) / 1e6;
    // PaintTimeAxis works with the same label width and range, so its labels meet these grid
    // lines. Change both together.
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("-00000,000")) + 16;
    const TAxisTicks times = AxisTicks(lo, hi, std::max(rect.width() / labelWidth, 1));
    painter.setPen(GridColour);
    for (double t : times.Values) {
        const double x = std::round(XOf(origin + std::llround(t * 1e6))) + 0.5;
        painter.drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom() + 1));
    }

    // Clip and antialiasing are meant for the curves alone; the restore takes them off again
    // before the frame, which lies outside the clip.
    painter.save();
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& series : Model.Series)
        if (series->Plot == plot && !series->Hidden) {
            PaintSeries(painter, *series, axis, rect);
            // Must follow PaintSeries for the same series, because the names are read from the
            // columns it has just filled.
            if (series->HasValueNames())
                PaintStepNames(painter, *series, axis, rect);
        }
    painter.restore();
    painter.setPen(FrameColour);
    painter.setBrush(Qt::NoBrush);
    // Moved out by half a pixel, the frame surrounds the plot and covers none of its curve.
    painter.drawRect(QRectF(rect).adjusted(-0.5, -0.5, 0.5, 0.5));
}

void TGraphView::PaintSeries(QPainter& painter, const TGraphSeries& series, const TValueAxis& axis, const QRect& rect)
{
    // One column per device pixel; lines lie on the pixel grid so they stay crisp.
    const double ratio = devicePixelRatioF();
    const int devicePen = std::max(int(std::lround(ratio)), 1);
    // A plot 400 wide at a ratio of 1.5 has 600 columns; a view of 6 s then gives each column
    // 10000 µs.
    Grid = {Model.ViewStartUs, double(Model.ViewSpanUs) / (rect.width() * ratio), int(rect.width() * ratio)};
    // After this the cost of drawing depends on the plot's width and not on the number of samples:
    // a column adds at most five points to the line.
    Decimate(series.Samples(), Grid, Columns);
    const TSampleCoding& coding = series.Coding();
    const bool steps = series.HasValueNames();
    const double scale = rect.height() / (axis.Max - axis.Min);
    // The same mapping as ValueToY, rearranged so that a key costs one multiplication. base is the
    // height of value 0: for an axis of -10 to 10 over 200 pixels from 0, scale is 10, base is 100
    // and the value 5 lands at 50.
    const double base = rect.top() + rect.height() + axis.Min * scale;
    const auto y = [&](int32_t key) { return base - coding.Value(key) * scale; };
    // A pen of odd width is crisp when centred on a pixel, one of even width when centred between
    // two. At ratio 1 the pen is 1 and the shift 0.5; at ratio 2 the pen is 2 and the shift 0.
    const double shift = devicePen % 2 ? 0.5 : 0.0;
    // A neighbouring reading may lie far outside the view; this bound keeps its coordinate from
    // growing huge, and the clip hides the end of the line.
    const double clampX = 1e5;

    Points.clear();
    std::optional<double> lastY;
    // Points that repeat the one before add nothing but a join.
    const auto point = [&](double x, double pointY) {
        if (Points.empty() || Points.back() != QPointF(x, pointY))
            Points.emplace_back(x, pointY);
    };
    // For steps the line first runs level to the new x and then jumps: from (10, 80) to (30, 50)
    // it passes (30, 80).
    const auto add = [&](double x, double keyY) {
        if (steps && lastY)
            point(x, *lastY);
        point(x, keyY);
    };
    // The reading ahead of the columns lets the line enter from the left instead of starting at
    // the first filled column.
    if (Columns.Before) {
        const double x = std::clamp(XOf(Columns.Before->TimeUs), -clampX, clampX);
        add(x, y(Columns.Before->Key));
        lastY = Points.back().y();
    }
    for (size_t c = 0; c < Columns.Columns.size(); ++c) {
        const TGraphColumn& column = Columns.Columns[c];
        // Empty columns add no point, so the line runs straight across them to the next filled
        // one.
        if (!column.Filled)
            continue;
        const double x = rect.left() + (double(c) + shift) / ratio;
        // Down and up again within the column: first, the extreme nearer to it, the other, last.
        const double first = y(column.First);
        const double low = y(column.Min);
        const double high = y(column.Max);
        add(x, first);
        // With first at 70, low at 80 and high at 20 the line visits 70, 80, 20 and then the last
        // reading. In a column with a single reading all four coincide and shrink to one point.
        point(x, std::abs(first - low) < std::abs(first - high) ? low : high);
        point(x, std::abs(first - low) < std::abs(first - high) ? high : low);
        point(x, y(column.Last));
        lastY = Points.back().y();
    }
    if (Columns.After)
        add(std::clamp(XOf(Columns.After->TimeUs), -clampX, clampX), y(Columns.After->Key));
    QPen pen(PaletteColour(series.Colour), 1.0);
    pen.setJoinStyle(Qt::BevelJoin);   // a miter would spike where the line turns back in a column
    painter.setPen(pen);
    // A lone point has no line to span and would stay invisible as a polyline, so it becomes a
    // dot. With no points at all the polyline draws nothing.
    if (Points.size() == 1)
        painter.drawPoint(Points.front());
    else
        painter.drawPolyline(Points.data(), int(Points.size()));
}

// A series with value texts names each step where there is room for the name.
void TGraphView::PaintStepNames(QPainter& painter, const TGraphSeries& series, const TValueAxis& axis, const QRect& rect)
{
    const double ratio = devicePixelRatioF();
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(PaletteColour(series.Colour).darker(120));
    // The run being followed: its key and the x where it began. It gets its name once its end is
    // known, as only then is the room for the text certain.
    std::optional<int32_t> key;
    double start = rect.left();
    if (Columns.Before)
        key = Columns.Before->Key;
    const auto name = [&](double end) {
        if (!key)
            return;
        const QString text = series.Coding().ValueName(*key);
        // Leaves 4 pixels on either side: a text 40 wide needs a run of at least 48.
        if (text.isEmpty() || end - start < metrics.horizontalAdvance(text) + 8)
            return;
        const double y = ValueToY(series.Coding().Value(*key), axis, rect);
        // The name sits above its step, or below it where it would stick out of the top of the
        // plot.
        const double top = y - metrics.height() - 2 < rect.top() ? y + 2 : y - metrics.height() - 2;
        DrawLabel(painter, QRectF(start + 4, top, end - start - 4, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    for (size_t c = 0; c < Columns.Columns.size(); ++c) {
        const TGraphColumn& column = Columns.Columns[c];
        // A column holding nothing but the current key prolongs the run. Any other closes it and
        // opens a new one with the column's last key: for columns 1, 1, 1 to 3, 3 the third ends
        // the run of 1 and starts that of 3. Keys that come and go within a column stay unnamed.
        if (!column.Filled || (key && column.Min == *key && column.Max == *key))
            continue;
        const double x = rect.left() + double(c) / ratio;
        name(x);
        start = x;
        key = column.Last;
    }
    // The last run is still open after the loop; it ends at the next reading or at the plot's
    // right edge, whichever comes first.
    name(Columns.After ? std::min<double>(XOf(Columns.After->TimeUs), rect.right()) : rect.right());
}

// Sets the entries from left to right, wrapping into rows, and notes each rectangle for
// LegendSeriesAt. Hidden series are listed too, since their entry leads to the menu that shows
// them again. The result is the height below the last row, counting one row even if there are no
// entries.
int TGraphView::PaintLegend(QPainter& painter, int plot, const QRect& rect)
{
    const QFontMetrics metrics = fontMetrics();
    const int swatch = metrics.height() - 4;
    int x = rect.left() + 6;
    int y = rect.top() + 4;
    for (const auto& series : Model.Series) {
        if (series->Plot != plot)
            continue;
        QString text = WithUnit(Model.DisplayName(*series), series->Unit().isEmpty() ? QString() : QLatin1Char('[') + series->Unit() + QLatin1Char(']'));
        if (series->Missing())
            text += QStringLiteral(" (nicht in den Datenbanken)");
        const int width = swatch + 6 + metrics.horizontalAdvance(text) + 8;
        // The first entry of a row does not wrap, otherwise one wider than the plot would leave an
        // empty row above it; it is cut to the plot and its text elided instead.
        if (x > rect.left() + 6 && x + width > rect.right() - 4) {
            x = rect.left() + 6;
            y += metrics.height() + 2;
        }
        const QRect entry(x, y, std::min(width, rect.right() - 4 - x), metrics.height());
        painter.fillRect(entry.adjusted(-3, -1, 0, 1), QColor(255, 255, 255, 220));
        const QColor colour = PaletteColour(series->Colour);
        const QRect box(entry.left(), entry.top() + 2, swatch, swatch);
        painter.setPen(colour);
        painter.setBrush(series->Hidden ? Qt::NoBrush : QBrush(colour));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(series->Missing() ? QColor(170, 0, 0) : series->Hidden ? QColor(140, 140, 140) : QColor(0, 0, 0));
        painter.drawText(entry.adjusted(swatch + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, entry.width() - swatch - 6));
        Legend.push_back({entry, series.get()});
        x += width + 8;
    }
    return y + metrics.height() + 4;
}

QStringList TGraphView::ReadoutLines(int plot) const
{
    QStringList lines;
    if (!Cursor)
        return lines;
    for (const auto& series : Model.Series) {
        if (series->Plot != plot || series->Hidden)
            continue;
        const auto at = TGraphModel::SampleAt(*series, *Cursor);
        // A dash stands for a series that has no reading to show at the cursor.
        QString line = Model.DisplayName(*series) + QStringLiteral(": ") + (at ? series->Coding().ValueText(at->Key) : QStringLiteral("–"));
        if (SecondCursor) {
            const auto second = TGraphModel::SampleAt(*series, *SecondCursor);
            // Second cursor minus first, whatever their order in time: 12 at the first and 9.5 at
            // the second give -2,5. Left out unless both have a reading.
            if (at && second)
                line += QStringLiteral("   Δ ") + WithUnit(Delta(series->Coding().Value(second->Key) - series->Coding().Value(at->Key)), series->Unit());
        }
        lines << line;
    }
    return lines;
}

void TGraphView::PaintReadout(QPainter& painter, int plot, const QRect& rect, int top)
{
    const QStringList lines = ReadoutLines(plot);
    if (lines.isEmpty())
        return;
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    width = std::min(width + 12, rect.width() - 8);
    // Starts below the legend, but moves up, over the legend if need be, when the plot is too low
    // for the lines.
    const QRect box(rect.right() - 4 - width, std::min(top, rect.bottom() - 4 - int(lines.size()) * metrics.height()),
                    width, int(lines.size()) * metrics.height() + 6);
    painter.setPen(FrameColour);
    painter.setBrush(QColor(255, 255, 240, 235));
    painter.drawRect(box);
    painter.setPen(QColor(0, 0, 0));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(box.left() + 6, box.top() + 3 + i * metrics.height(), box.width() - 10, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(lines[i], Qt::ElideRight, box.width() - 10));
}

void TGraphView::PaintTimeAxis(QPainter& painter)
{
    const QRect area = PlotsArea();
    const QFontMetrics metrics = fontMetrics();
    const int64_t origin = Model.OriginUs.value_or(0);
    const double lo = double(Model.ViewStartUs - origin) / 1e6;
    const double hi = lo + double(Model.ViewSpanUs) / 1e6;
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("-00000,000")) + 16;
    const TAxisTicks times = AxisTicks(lo, hi, std::max(area.width() / labelWidth, 1));
    const int top = area.bottom() + 4;
    painter.setPen(palette().color(QPalette::WindowText));
    // Lower than any label's left edge, so the first label is not taken for an overlap.
    int lastRight = INT_MIN;
    for (double t : times.Values) {
        const QString text = GermanNumber(t, times.Decimals);
        const int width = metrics.horizontalAdvance(text);
        const int x = int(std::round(XOf(origin + std::llround(t * 1e6))));
        const QRect label(std::clamp(x - width / 2, area.left() - width / 2, width + area.right() - width), top, width, metrics.height());
        // Labels need more than 8 pixels between them. If the previous one ends at 140, a label
        // starting at 148 is dropped and one at 149 is drawn; the grid line stays in either case.
        if (label.left() <= lastRight + 8 || label.right() > width + area.right())
            continue;
        DrawLabel(painter, label, Qt::AlignCenter, text);
        lastRight = label.right();
    }
    // The unit, in the corner below the value labels.
    DrawLabel(painter, QRect(0, top, area.left() - 6, metrics.height()), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Zeit [s]"));
    if (Cursor && SecondCursor) {
        // Signed like the readout: negative when the second cursor lies before the first.
        const QString delta = QStringLiteral("Δt = ") + GermanNumber(double(*SecondCursor - *Cursor) / 1e6, 6) + QStringLiteral(" s");
        const int width = metrics.horizontalAdvance(delta) + 10;
        const QRect box(area.right() - width, area.top() + 2, width, metrics.height() + 4);
        painter.fillRect(box, QColor(255, 255, 240, 235));
        painter.drawText(box, Qt::AlignCenter, delta);
    }
}

void TGraphView::PaintCursor(QPainter& painter, int64_t timeUs, Qt::PenStyle style)
{
    const QRect area = PlotsArea();
    const double x = std::round(XOf(timeUs)) + 0.5;
    painter.setPen(QPen(CursorColour, 1, style));
    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom() + 1));
}

void TGraphView::DrawLabel(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text)
{
    // The text alone is the key. That works because labels are drawn in the widget's font and take
    // their colour from the painter's pen; a label in another font would need a wider key.
    auto label = Labels.find(text);
    if (label == Labels.end()) {
        // Clearing invalidates the iterator, so it has to happen before the insert that sets it
        // anew.
        if (Labels.size() > 1024)
            Labels.clear();   // a long session's labels do not pile up
        label = Labels.insert(text, QStaticText(text));
        // QStaticText otherwise guesses the format, and a value text that looks like HTML would be
        // laid out as such.
        label->setTextFormat(Qt::PlainText);
        label->prepare(QTransform(), font());
    }
    const QSizeF size = label->size();
    double x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right() - size.width();
    else if (alignment & Qt::AlignHCenter)
        x = box.center().x() - size.width() / 2;
    const double y = alignment & Qt::AlignVCenter ? box.center().y() - size.height() / 2 : box.top();
    painter.drawStaticText(QPointF(x, y), *label);
}

void TGraphView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        Labels.clear();   // laid out in the old font
    QWidget::changeEvent(event);
}

// --- looking around

void TGraphView::ZoomValues(int plot, double factor, double anchorY)
{
    // PlotAt answers with the plot count below the last plot, and no axis exists for that number.
    if (plot < 0 || plot >= Model.PlotCount())
        return;
    const QRect rect = PlotRect(plot);
    TValueAxis axis = Model.ValueRange(plot);
    const double anchor = YToValue(anchorY, axis, rect);
    // The value under the mouse keeps its place while both ends move towards it. On an axis of 0
    // to 100 with the anchor at 25, a factor of 0.8 gives 5 to 85, and 25 is still a quarter of
    // the way up.
    axis.Min = anchor - (anchor - axis.Min) * factor;
    axis.Max = anchor + (axis.Max - anchor) * factor;
    // Written as a negation so that NaN is refused as well. The old axis stays when the new span
    // would collapse or overflow.
    if (!(axis.Max - axis.Min > 1e-12) || !std::isfinite(axis.Max - axis.Min))
        return;
    // Without this the axis would go back to fitting itself and the zoom would be lost.
    axis.Fixed = true;
    Model.Axes[size_t(plot)] = axis;
    emit Changed();
}

void TGraphView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // A notch is 120 units. Some platforms turn Shift+wheel into sideways scrolling, so the
    // horizontal part stands in when the vertical one is zero.
    const double notches = double(delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    if (notches == 0)
        return;
    // Fine-grained wheels send parts of a notch: 60 units give about 0.894, and two of these make
    // one full step of 0.8.
    const double factor = std::pow(WheelStep, notches);
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        ZoomValues(PlotAt(event->position().toPoint()), factor, event->position().y());
    else {
        Model.ZoomTime(factor, TimeAt(event->position().x()));
        emit Changed();
    }
    event->accept();
}

void TGraphView::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    PressPos = DragPos = event->position().toPoint();
    PressStartUs = Model.ViewStartUs;
    Moved = false;
    const int plot = PlotAt(PressPos);
    // A press below the last plot keeps the plot chosen before.
    if (plot < Model.PlotCount())
        LastPlot = plot;
    Dragging = event->button() == Qt::LeftButton ? TDrag::Pan : event->button() == Qt::RightButton ? TDrag::Zoom : TDrag::None;
}

void TGraphView::mouseMoveEvent(QMouseEvent* event)
{
    if (Dragging == TDrag::None)
        return;
    DragPos = event->position().toPoint();
    if (!Moved && (DragPos - PressPos).manhattanLength() < ClickSlop)
        return;
    // Stays set until the next press, so a drag that returns to its start is not mistaken for a
    // click.
    Moved = true;
    if (Dragging == TDrag::Pan) {
        const double shift = double(DragPos.x() - PressPos.x()) / PlotsArea().width() * double(Model.ViewSpanUs);
        // The target comes from the view start at the press, and Pan gets the step still missing,
        // so rounding does not add up over many moves. If 50 of 500 pixels at a span of 20 s mean
        // 2 s, a view pressed at 10 s belongs at 8 s; already at 9 s, it moves by -1 s.
        Model.Pan(PressStartUs - std::llround(shift) - Model.ViewStartUs);
        emit Changed();
    } else
        update();
}

void TGraphView::mouseReleaseEvent(QMouseEvent* event)
{
    const TDrag drag = Dragging;
    // Ended before the menu opens, because its exec runs an event loop of its own in which further
    // moves must not continue the drag.
    Dragging = TDrag::None;
    const QPoint pos = event->position().toPoint();
    if (drag == TDrag::Pan && !Moved) {
        // A click on a legend entry leaves the cursors alone.
        if (LegendSeriesAt(pos))
            return;
        (event->modifiers() & Qt::ShiftModifier ? SecondCursor : Cursor) = TimeAt(pos.x());
        emit Changed();
    } else if (drag == TDrag::Zoom && !Moved) {
        ShowMenu(pos);
    } else if (drag == TDrag::Zoom) {
        const QRect zoom = QRect(PressPos, pos).normalized();
        // The plot where the drag began decides, even if it ends over another one.
        const int plot = PlotAt(PressPos);
        // Width and height are judged apart: a flat, wide drag zooms the time alone, a narrow,
        // tall one just the values.
        if (zoom.width() > ClickSlop) {
            const int64_t start = TimeAt(zoom.left());
            Model.Follow = false;
            Model.ShowTime(start, TimeAt(zoom.right()) - start);
        }
        if (zoom.height() > ClickSlop && plot < Model.PlotCount()) {
            const QRect rect = PlotRect(plot);
            const TValueAxis axis = Model.ValueRange(plot);
            // Widget rows count downwards, so the rectangle's bottom gives Min and its top gives
            // Max.
            Model.Axes[size_t(plot)] = {true, YToValue(zoom.bottom(), axis, rect), YToValue(zoom.top(), axis, rect)};
        }
        emit Changed();
    }
}

void TGraphView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // On the value labels: the axis fits itself again.
    const int plot = PlotAt(event->position().toPoint());
    // Qt delivers a double click in place of the second press, so no drag begins and the release
    // after it does nothing.
    if (event->position().x() < PlotsArea().left() && plot < Model.PlotCount()) {
        Model.Axes[size_t(plot)].Fixed = false;
        emit Changed();
    }
}

void TGraphView::keyPressEvent(QKeyEvent* event)
{
    const int64_t centre = Model.ViewStartUs + Model.ViewSpanUs / 2;
    switch (event->key()) {
    case Qt::Key_Left:
        Model.Pan(-Model.ViewSpanUs / 10);
        break;
    case Qt::Key_Right:
        Model.Pan(Model.ViewSpanUs / 10);
        break;
    case Qt::Key_Plus:
        Model.ZoomTime(WheelStep, centre);
        break;
    case Qt::Key_Minus:
        // A factor of 1.25 undoes one press of plus.
        Model.ZoomTime(1 / WheelStep, centre);
        break;
    case Qt::Key_End:
        Model.FollowNewest();
        break;
    case Qt::Key_Home:
        Model.ShowAll();
        break;
    case Qt::Key_Escape:
        Cursor.reset();
        SecondCursor.reset();
        break;
    default:
        // Keys without a meaning here go on to the base class and emit no Changed.
        QWidget::keyPressEvent(event);
        return;
    }
    emit Changed();
}

void TGraphView::ShowMenu(QPoint pos)
{
    QMenu menu(this);
    const int plot = PlotAt(pos);
    FillMenu(menu, LegendSeriesAt(pos), plot < Model.PlotCount() ? plot : -1);
    if (!menu.isEmpty())
        menu.exec(mapToGlobal(pos));
}

// The actions hold the series pointer and the plot number as they are now, so the menu must be
// used before series or plots change. ShowMenu runs it at once for that reason.
void TGraphView::FillMenu(QMenu& menu, TGraphSeries* series, int plot)
{
    if (series) {
        menu.addAction(series->Hidden ? QStringLiteral("Einblenden") : QStringLiteral("Ausblenden"), this, [this, series] {
            series->Hidden = !series->Hidden;
            emit Changed();
        });
        QMenu* colours = menu.addMenu(QStringLiteral("Farbe"));
        for (int colour = 0; colour < GraphPaletteSize; ++colour) {
            QPixmap swatch(16, 16);
            swatch.fill(PaletteColour(colour));
            QAction* action = colours->addAction(QIcon(swatch), QStringLiteral("Farbe %1").arg(colour + 1), this, [this, series, colour] {
                series->Colour = colour;
                emit Changed();
            });
            action->setCheckable(true);
            action->setChecked(series->Colour == colour);
        }
        QMenu* move = menu.addMenu(QStringLiteral("Verschieben nach"));
        for (int target = 0; target < Model.PlotCount(); ++target)
            if (target != series->Plot)
                move->addAction(QStringLiteral("Diagramm %1").arg(target + 1), this, [this, series, target] {
                    Model.Move(*series, target);
                    emit Changed();
                });
        move->addAction(QStringLiteral("Neues Diagramm"), this, [this, series] {
            // The plot count is one past the last plot and thus asks for a new one; it is read
            // when the action is chosen.
            Model.Move(*series, Model.PlotCount());
            emit Changed();
        });
        menu.addAction(QStringLiteral("Entfernen"), this, [this, series] {
            Model.Remove(*series);
            emit Changed();
        });
        menu.addSeparator();
    }
    if (plot >= 0) {
        QAction* automatic = menu.addAction(QStringLiteral("Wertachse automatisch"), this, [this, plot] {
            Model.Axes[size_t(plot)].Fixed = !Model.Axes[size_t(plot)].Fixed;
            if (Model.Axes[size_t(plot)].Fixed)
                Model.Axes[size_t(plot)] = {true, Model.ValueRange(plot).Min, Model.ValueRange(plot).Max};
            emit Changed();
        });
        automatic->setCheckable(true);
        automatic->setChecked(!Model.Axes[size_t(plot)].Fixed);
    }
    if (Model.PlotCount() > 0) {
        menu.addAction(QStringLiteral("Alles zeigen"), this, [this] {
            Model.ShowAll();
            emit Changed();
        });
    }
    if (Cursor || SecondCursor) {
        menu.addAction(QStringLiteral("Cursor entfernen"), this, [this] {
            Cursor.reset();
            SecondCursor.reset();
            emit Changed();
        });
    }
}

// --- signals dropped in

void TGraphView::dragEnterEvent(QDragEnterEvent* event)
{
    QString message;
    QString signal;
    if (SignalFromMimeData(event->mimeData(), message, signal))
        event->acceptProposedAction();
}

void TGraphView::dragMoveEvent(QDragMoveEvent* event)
{
    // Arrives after dragEnterEvent has accepted the drag, so the data need not be examined again.
    event->acceptProposedAction();
}

void TGraphView::dropEvent(QDropEvent* event)
{
    QString message;
    QString signal;
    if (!SignalFromMimeData(event->mimeData(), message, signal))
        return;
    event->acceptProposedAction();
    const int plot = PlotAt(event->position().toPoint());
    // May be the plot count, for a drop below the last plot. CurrentPlot limits it until that plot
    // exists; from then on a double click in the list goes there too. Adding the signal is left to
    // the receiver of SignalDropped.
    LastPlot = plot;
    emit SignalDropped(message, signal, plot);
}
