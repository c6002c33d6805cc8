#pragma once

#include "instruments/PlotRows.h"

#include <QImage>
#include <QWidget>
#include <vector>

class TSampleStore;

// The oscillogram's screen: a dark-green grid whose vertical lines move one column left
// per sample, and the newest 400 samples as a line, the newest in the rightmost column.
// It shows the store of its owner as it is when painted, so any number of samples may
// arrive between two paints.
class TOszillogrammPlot : public QWidget {
    Q_OBJECT
public:
    static inline const QColor Background{10, 50, 10};
    static inline const QColor GridColor{10, 65, 10};
    static inline const QColor TraceColor{220, 200, 10};

    TOszillogrammPlot(const TSampleStore& samples, QWidget* parent = nullptr);

    // The readings drawn on the bottom row and just above the top row, in whole units
    // whatever the store's scale. Equal bounds have no extent to draw on: the plot then
    // shows the grid alone.
    void SetRange(int32_t min, int32_t max);
    int32_t RangeMin() const { return Min; }
    int32_t RangeMax() const { return Max; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void CollectTrace();
    void PaintGrid(QPainter& painter) const;
    void PaintTrace(QPainter& painter) const;
    void WritePicture();

    const TSampleStore& Samples;
    int32_t Min = 0;
    int32_t Max = 10000;
    std::vector<Plot::TSegment> Trace;   // room for one screen, kept between paints
    QImage Picture;                      // grid and trace, written pixel by pixel
    std::vector<QRgb> GridRow;           // background with the vertical lines at every offset
};
