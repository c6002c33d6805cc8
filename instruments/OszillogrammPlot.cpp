#include "instruments/OszillogrammPlot.h"

#include "instruments/SampleStore.h"

#include <QPainter>

namespace {

void FillRuns(QPainter& painter, const Plot::TSegment& segment)
{
    const Plot::TColumnRuns runs = Plot::ColumnRuns(segment);
    for (int i = 0; i < runs.Count; ++i) {
        const Plot::TColumnRun& run = runs.Runs[i];
        painter.fillRect(run.X, run.Top, 1, run.Bottom - run.Top + 1, TOszillogrammPlot::TraceColor);
    }
}

} // namespace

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

void TOszillogrammPlot::PaintTrace(QPainter& painter)
{
    const size_t count = Samples.Count();
    if (count < 2 || Min == Max)
        return;
    // Column i shows sample count - Width + i; its line starts at the sample before.
    const size_t shown = std::min<size_t>(count - 1, Plot::Width);
    const int firstColumn = Plot::Width - int(shown);
    const int32_t scale = Samples.Scale();
    int64_t previous = *Plot::Row(Samples[count - shown - 1].Value, Min, Max, scale);
    // At one device pixel per pixel, runs down the columns fill the line's very pixels; a
    // scaled painter widens lines its own way, so it draws them.
    const bool fillRuns = painter.deviceTransform().type() <= QTransform::TxTranslate;
    Trace.clear();
    for (int x = firstColumn; x < Plot::Width; ++x) {
        const int64_t row = *Plot::Row(Samples[count - Plot::Width + x].Value, Min, Max, scale);
        if (const auto segment = Plot::Segment(x, previous, row)) {
            if (fillRuns)
                FillRuns(painter, *segment);
            else
                Trace.emplace_back(segment->X0, segment->Y0, segment->X1, segment->Y1);
        }
        previous = row;
    }
    if (!Trace.empty()) {
        painter.setPen(QPen(TraceColor, 1));
        painter.drawLines(Trace.data(), int(Trace.size()));
    }
}
