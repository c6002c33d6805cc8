#pragma once

#include "instruments/graphs/GraphSeries.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The colours of the palette, in the order new series take them.
constexpr int GraphPaletteSize = 10;

// A plot's value axis: chosen by the user, or fitted to what is shown.
struct TValueAxis {
    bool Fixed = false;
    double Min = 0;
    double Max = 1;
};

struct TTimeRange {
    int64_t FirstUs = 0;
    int64_t LastUs = 0;
};

// A graph window's content without widgets: series stacked in plots over one time axis, the
// time range shown, following the newest reading, and the bound on samples held.
class TGraphModel {
public:
    static constexpr int64_t DefaultSampleLimit = 100'000'000;
    static constexpr int64_t DefaultSpanUs = 10'000'000;

    std::vector<std::unique_ptr<TGraphSeries>> Series;
    std::vector<TValueAxis> Axes;   // one per plot

    int64_t ViewStartUs = 0;
    int64_t ViewSpanUs = DefaultSpanUs;
    bool Follow = true;
    int64_t SampleLimit = DefaultSampleLimit;
    // Samples dropped for the limit since the window opened.
    int64_t DroppedSamples = 0;
    // Where the time axis counts from: the first reading the window kept.
    std::optional<int64_t> OriginUs;

    int PlotCount() const { return int(Axes.size()); }
    // A plot of `PlotCount()` adds one at the bottom.
    TGraphSeries& Add(const TGraphSource& source, int plot, const TSignalDatabase& database);
    void Remove(const TGraphSeries& series);
    // Into another plot; PlotCount() makes a new one. Plots left empty go.
    void Move(TGraphSeries& series, int plot);
    void SignalDatabaseChanged(const TSignalDatabase& database);

    // Files the frame with every series that takes it; the oldest chunks go once the limit
    // is passed. A series whose term fails is named in `failures`.
    enum class TReceived { Nothing, Stored, NoMemory };
    TReceived Receive(const TCanMessage& message, std::vector<const TGraphSeries*>& failures);
    int64_t SampleCount() const { return Samples; }

    // First and last reading of the series shown; none while they hold nothing.
    std::optional<TTimeRange> TimeBounds() const;
    // Following: the view ends at the newest reading.
    void FollowNewest();
    void ShowAll();
    // Zooms by `factor` (< 1 narrows) keeping `anchorUs` where it is; ends following.
    void ZoomTime(double factor, int64_t anchorUs);
    void Pan(int64_t deltaUs);
    void ShowTime(int64_t startUs, int64_t spanUs);
    // The values shown in the plot over the view: the fixed axis, or the range of its
    // visible series (a little room added), or 0 .. 1 when there is nothing.
    TValueAxis ValueRange(int plot) const;

    // The reading of each series at or before a time (the cursor); none before its first.
    static std::optional<TGraphSample> SampleAt(const TGraphSeries& series, int64_t timeUs);

    // The series' name, with its message's where another series has the same name.
    QString DisplayName(const TGraphSeries& series) const;
    // Whether a shown series has a reading in the view.
    bool ShowsSamples() const;
    // "Zeit;Signal;Wert;Einheit" of the shown series over the view, in time order, CR LF.
    using TSink = std::function<bool(const std::string& block)>;
    bool WriteVisibleTable(const TSink& sink) const;

    void SaveLayout(QStringList& lines) const;
    void LoadLayout(const QStringList& lines, const TSignalDatabase& database);

private:
    int FreeColour() const;
    void DropOldest();
    void RemoveEmptyPlots();

    int64_t Samples = 0;
};
