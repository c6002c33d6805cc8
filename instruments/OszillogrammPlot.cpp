#include "instruments/OszillogrammPlot.h"

#include "instruments/SampleStore.h"

#include <QPainter>
#include <algorithm>

TOszillogrammPlot::TOszillogrammPlot(const TSampleStore& samples, QWidget* parent)
    : QWidget(parent), Samples(samples)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(Plot::Width, Plot::Height);
    Trace.reserve(Plot::Width);
}

void TOszillogrammPlot::SetRange(int32_t min, int32_t max)
{
    Min = min;
    Max = max;
    update();
}

void TOszillogrammPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CollectTrace();
    if (painter.deviceTransform().type() <= QTransform::TxTranslate) {
        // One device pixel per pixel: the picture is written pixel by pixel and copied in one go,
        // far cheaper than filling and stroking through the painter, with the same pixels.
        WritePicture();
        painter.drawImage(0, 0, Picture);
        return;
    }
    PaintGrid(painter);
    PaintTrace(painter);
}

void TOszillogrammPlot::PaintGrid(QPainter& painter) const
{
    painter.fillRect(rect(), Background);
    const int offset = Plot::GridOffset(Samples.Count());
    for (int x = 0; x < Plot::Width; ++x)
        if (Plot::IsGridColumn(x + offset))
            painter.fillRect(x, 0, 1, Plot::Height, GridColor);
    for (int y = 0; y < Plot::Height; y += Plot::GridStep)
        painter.fillRect(0, y, Plot::Width, 1, GridColor);
}

void TOszillogrammPlot::PaintTrace(QPainter& painter) const
{
    // A scaled painter widens lines its own way: it draws them.
    std::vector<QLine> lines;
    lines.reserve(Trace.size());
    for (const Plot::TSegment& segment : Trace)
        lines.emplace_back(segment.X0, segment.Y0, segment.X1, segment.Y1);
    painter.setPen(QPen(TraceColor, 1));
    painter.drawLines(lines.data(), int(lines.size()));
}

void TOszillogrammPlot::WritePicture()
{
    if (Picture.isNull()) {
        Picture = QImage(Plot::Width, Plot::Height, QImage::Format_RGB32);
        // A row without horizontal line, wide enough for every offset of the vertical lines.
        GridRow.resize(Plot::GridWidth);
        for (int x = 0; x < Plot::GridWidth; ++x)
            GridRow[x] = (Plot::IsGridColumn(x) ? GridColor : Background).rgb();
    }
    const int offset = Plot::GridOffset(Samples.Count());
    const QRgb grid = GridColor.rgb();
    for (int y = 0; y < Plot::Height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(Picture.scanLine(y));
        if (y % Plot::GridStep == 0)
            std::fill_n(row, Plot::Width, grid);
        else
            std::copy_n(GridRow.data() + offset, Plot::Width, row);
    }
    // The trace as runs down the columns: the very pixels of its one-pixel lines.
    const QRgb trace = TraceColor.rgb();
    for (const Plot::TSegment& segment : Trace) {
        const Plot::TColumnRuns runs = Plot::ColumnRuns(segment);
        for (int i = 0; i < runs.Count; ++i) {
            const Plot::TColumnRun& run = runs.Runs[i];
            if (run.X < 0 || run.X >= Plot::Width)
                continue;
            for (int y = std::max(run.Top, 0); y <= std::min(run.Bottom, Plot::Height - 1); ++y)
                reinterpret_cast<QRgb*>(Picture.scanLine(y))[run.X] = trace;
        }
    }
}

void TOszillogrammPlot::CollectTrace()
{
    Trace.clear();
    const size_t count = Samples.Count();
    if (count < 2 || Min == Max)
        return;
    // Column i shows sample count - Width + i; its line starts at the sample before.
    const size_t shown = std::min<size_t>(count - 1, Plot::Width);
    const int firstColumn = Plot::Width - int(shown);
    const int32_t scale = Samples.Scale();
    int64_t previous = *Plot::Row(Samples[count - shown - 1].Value, Min, Max, scale);
    for (int x = firstColumn; x < Plot::Width; ++x) {
        const int64_t row = *Plot::Row(Samples[count - Plot::Width + x].Value, Min, Max, scale);
        if (const auto segment = Plot::Segment(x, previous, row))
            Trace.push_back(*segment);
        previous = row;
    }
}
