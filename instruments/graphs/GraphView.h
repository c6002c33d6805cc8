#pragma once

#include "instruments/graphs/GraphDecimation.h"
#include "instruments/graphs/GraphModel.h"

#include <QHash>
#include <QStaticText>
#include <QWidget>
#include <optional>
#include <vector>

class QMenu;

// Paints the plots of a graph stacked over one time axis and lets the user look around:
// wheel zooms the time around the mouse, Shift+wheel or Ctrl+wheel the value axis of the
// plot under it, dragging pans, dragging with the right button zooms into the rectangle, a
// click sets the time cursor (Shift+click the second). Keys: arrows pan, + and - zoom,
// End follows the newest reading, Pos1 shows everything, Esc takes the cursors away.
// Signals dragged onto a plot join it; below the last plot they open a new one.
class TGraphView : public QWidget {
    Q_OBJECT
public:
    TGraphView(TGraphModel& model, QWidget* parent);

    static QColor PaletteColour(int index);

    std::optional<int64_t> Cursor;
    std::optional<int64_t> SecondCursor;

    // Plot areas in widget coordinates; below the last one, PlotAt gives PlotCount().
    QRect PlotRect(int plot) const;
    int PlotAt(QPoint point) const;
    int64_t TimeAt(double x) const;
    double XOf(int64_t timeUs) const;
    // The series whose legend entry is at the point; null for none.
    TGraphSeries* LegendSeriesAt(QPoint point) const;
    // Where a double click in the signal list puts a signal: the plot last clicked.
    int CurrentPlot() const;

    // What the cursor shows for each shown series of the plot: name, reading with unit or
    // value text, and with the second cursor the change; empty without a cursor.
    QStringList ReadoutLines(int plot) const;

    // The menu of a legend entry, or of a plot where no entry is.
    void FillMenu(QMenu& menu, TGraphSeries* series, int plot);

    QSize sizeHint() const override { return {560, 360}; }

signals:
    // The view or the series changed through the user: repaint, and the window's controls follow.
    void Changed();
    void SignalDropped(const QString& message, const QString& signal, int plot);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct TLegendEntry {
        QRect Rect;
        TGraphSeries* Series;
    };

    int AxisWidth() const;
    int TimeAxisHeight() const;
    QRect PlotsArea() const;
    double ValueToY(double value, const TValueAxis& axis, const QRect& rect) const;
    double YToValue(double y, const TValueAxis& axis, const QRect& rect) const;

    void PaintPlot(QPainter& painter, int plot);
    void PaintSeries(QPainter& painter, const TGraphSeries& series, const TValueAxis& axis, const QRect& rect);
    void PaintStepNames(QPainter& painter, const TGraphSeries& series, const TValueAxis& axis, const QRect& rect);
    int PaintLegend(QPainter& painter, int plot, const QRect& rect);
    void PaintReadout(QPainter& painter, int plot, const QRect& rect, int top);
    void PaintTimeAxis(QPainter& painter);
    void PaintCursor(QPainter& painter, int64_t timeUs, Qt::PenStyle style);

    // A label laid out once and drawn from then on without shaping it again.
    void DrawLabel(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text);

    void ZoomValues(int plot, double factor, double anchorY);
    void ShowMenu(QPoint pos);

    TGraphModel& Model;
    int LastPlot = 0;
    std::vector<TLegendEntry> Legend;
    TDecimation Columns;                  // reused by every paint
    QHash<QString, QStaticText> Labels;
    std::vector<QPointF> Points;
    TColumnGrid Grid;

    enum class TDrag { None, Pan, Zoom };
    TDrag Dragging = TDrag::None;
    QPoint PressPos;
    QPoint DragPos;
    int64_t PressStartUs = 0;
    bool Moved = false;
};
