/*
 * Holds the series and plots of a graph window and works out what part of them is shown. Receive
 * offers a frame to the series, adds to a running sample count and drops the oldest chunks when
 * that passes the limit. It does not move the view: FollowNewest has to be called again to catch
 * up with new readings. The view's start and span are shared by the value range, the check for
 * visible samples and the table. A series refers to its plot by index into Axes, so whatever
 * removes a plot must renumber the series too.
 */
#include "instruments/graphs/GraphModel.h"

#include "core/TableText.h"
#include "core/ValueFormat.h"
#include "databases/SignalDecode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <queue>

namespace {

constexpr int64_t SmallestSpanUs = 10;   // ten microseconds across the plot
constexpr size_t TableBlock = 1 << 16;

// 17 significant digits are enough for a double to come back unchanged when the layout is read.
QString Number(double value)
{
    return QString::number(value, 'g', 17);
}

} // namespace

TGraphSeries& TGraphModel::Add(const TGraphSource& source, int plot, const TSignalDatabase& database)
{
    plot = std::clamp(plot, 0, PlotCount());
    // The axis must exist before the series points to it, as the plot number is an index into
    // Axes.
    if (plot == PlotCount())
        Axes.emplace_back();
    auto series = std::make_unique<TGraphSeries>(source, database);
    series->Plot = plot;
    series->Colour = FreeColour();
    // The vector holds pointers, so the returned reference stays valid when later series make it
    // grow.
    Series.push_back(std::move(series));
    return *Series.back();
}

int TGraphModel::FreeColour() const
{
    for (int colour = 0; colour < GraphPaletteSize; ++colour)
        if (std::none_of(Series.begin(), Series.end(), [colour](const auto& s) { return s->Colour == colour; }))
            return colour;
    // With all colours in use they repeat by the number of series: the thirteenth, added to 12,
    // gets colour 2.
    return int(Series.size() % GraphPaletteSize);
}

void TGraphModel::Remove(const TGraphSeries& series)
{
    const auto it = std::find_if(Series.begin(), Series.end(), [&series](const auto& s) { return s.get() == &series; });
    if (it == Series.end())
        return;
    // Must come before the erase, which destroys the series and with it the count; the parameter
    // refers to that same object and is dead afterwards too.
    Samples -= (*it)->Samples().Count();
    Series.erase(it);
    RemoveEmptyPlots();
}

void TGraphModel::Move(TGraphSeries& series, int plot)
{
    plot = std::clamp(plot, 0, PlotCount());
    if (plot == PlotCount())
        Axes.emplace_back();
    series.Plot = plot;
    // This can renumber the plot just chosen. With two plots, moving the only series of plot 0 to
    // a new plot 2 empties plot 0, and the series ends up in plot 1.
    RemoveEmptyPlots();
}

void TGraphModel::RemoveEmptyPlots()
{
    // Runs from the bottom up so that an erase does not shift plots still to be checked. If plot 1
    // of three is empty, its axis goes and the series of plot 2 move to 1.
    for (int plot = PlotCount() - 1; plot >= 0; --plot) {
        if (std::any_of(Series.begin(), Series.end(), [plot](const auto& s) { return s->Plot == plot; }))
            continue;
        Axes.erase(Axes.begin() + plot);
        for (auto& s : Series)
            if (s->Plot > plot)
                --s->Plot;
    }
}

void TGraphModel::SignalDatabaseChanged(const TSignalDatabase& database)
{
    // Counted anew after each Bind, so the total matches what the series hold then, whatever
    // binding did to their readings.
    Samples = 0;
    for (auto& series : Series) {
        series->Bind(database);
        Samples += series->Samples().Count();
    }
}

// The answer covers all series together: NoMemory outranks Stored, whichever comes first, and
// Stored outranks Nothing. A failing term does not affect it and is reported through the list
// alone.
TGraphModel::TReceived TGraphModel::Receive(const TCanMessage& message, std::vector<const TGraphSeries*>& failures)
{
    TReceived received = TReceived::Nothing;
    for (auto& series : Series) {
        switch (series->Receive(message)) {
        case TGraphSeries::TTake::Ignored:
            break;
        case TGraphSeries::TTake::Stored:
            // Set once by the first stored reading and left alone when old chunks go, so the
            // labels of the time axis do not shift.
            if (!OriginUs)
                OriginUs = message.TimeUs;
            if (received == TReceived::Nothing)
                received = TReceived::Stored;
            if (++Samples > SampleLimit)
                DropOldest();
            break;
        case TGraphSeries::TTake::NoMemory:
            received = TReceived::NoMemory;
            break;
        case TGraphSeries::TTake::Failed:
            failures.push_back(series.get());
            break;
        }
    }
    return received;
}

// Takes whole chunks, each time from the series whose first sample is the earliest. The count can
// therefore fall well below the limit: one sample over 100,000,000, a full chunk of 4096 leaves
// 99,995,905.
void TGraphModel::DropOldest()
{
    while (Samples > SampleLimit) {
        TGraphSeries* oldest = nullptr;
        for (auto& series : Series)
            if (!series->Samples().IsEmpty()
                && (!oldest || series->Samples().At(0).TimeUs < oldest->Samples().At(0).TimeUs))
                oldest = series.get();
        // With no samples left in any series nothing can be dropped, and the loop would not end.
        if (!oldest)
            return;
        const int64_t dropped = oldest->Samples().DropOldestChunk();
        Samples -= dropped;
        DroppedSamples += dropped;
    }
}

std::optional<TTimeRange> TGraphModel::TimeBounds() const
{
    std::optional<TTimeRange> bounds;
    for (const auto& series : Series) {
        const TGraphSamples& samples = series->Samples();
        if (series->Hidden || samples.IsEmpty())
            continue;
        // Times within a series never go back, so its first and last samples are its bounds.
        const TTimeRange range{samples.At(0).TimeUs, samples.At(samples.Count() - 1).TimeUs};
        if (!bounds)
            bounds = range;
        bounds->FirstUs = std::min(bounds->FirstUs, range.FirstUs);
        bounds->LastUs = std::max(bounds->LastUs, range.LastUs);
    }
    return bounds;
}

void TGraphModel::FollowNewest()
{
    Follow = true;
    // Puts the newest reading at the right edge and keeps the span. Without readings the view
    // stays where it is, but following is still switched on.
    if (const auto bounds = TimeBounds())
        ViewStartUs = bounds->LastUs - ViewSpanUs;
}

void TGraphModel::ShowAll()
{
    const auto bounds = TimeBounds();
    if (!bounds)
        return;
    Follow = false;
    // A single reading has a span of 0, which is raised to the smallest span.
    ShowTime(bounds->FirstUs, std::max(bounds->LastUs - bounds->FirstUs, SmallestSpanUs));
}

void TGraphModel::ShowTime(int64_t startUs, int64_t spanUs)
{
    ViewSpanUs = std::max(spanUs, SmallestSpanUs);
    ViewStartUs = startUs;
}

void TGraphModel::ZoomTime(double factor, int64_t anchorUs)
{
    Follow = false;
    const int64_t span = std::clamp<int64_t>(std::llround(double(ViewSpanUs) * factor), SmallestSpanUs, INT64_MAX / 4);
    // The anchor keeps its share of the width, which must be taken from the old view before
    // ShowTime replaces it. With a view from 0 over 1000, anchor 250 and factor 0.5, the share is
    // 0.25 and the new view runs from 125 over 500.
    const double share = double(anchorUs - ViewStartUs) / double(ViewSpanUs);
    ShowTime(anchorUs - std::llround(share * double(span)), span);
}

void TGraphModel::Pan(int64_t deltaUs)
{
    Follow = false;
    ViewStartUs += deltaUs;
}

TValueAxis TGraphModel::ValueRange(int plot) const
{
    const TValueAxis& axis = Axes[size_t(plot)];
    if (axis.Fixed)
        return axis;
    bool any = false;
    double lo = 0;
    double hi = 0;
    for (const auto& series : Series) {
        if (series->Plot != plot || series->Hidden)
            continue;
        const TGraphSamples& samples = series->Samples();
        // The readings shown and the one the line comes from at the left edge.
        const int64_t begin = std::max<int64_t>(samples.FirstAtOrAfter(ViewStartUs) - 1, 0);
        // The end is exclusive, so the + 1 takes in a reading exactly on the right edge.
        const int64_t end = samples.FirstAtOrAfter(ViewStartUs + ViewSpanUs + 1);
        // Nothing to show from this series, and Range needs at least one sample.
        if (begin >= end)
            continue;
        const TKeyRange keys = samples.Range(begin, end);
        double a = series->Coding().Value(keys.Min);
        double b = series->Coding().Value(keys.Max);
        // Puts the two in order in case the coding turns the smaller key into the larger value.
        if (a > b)
            std::swap(a, b);
        // One infinite or undefined bound would spoil the axis for the whole plot, so such a
        // series is left out of the fit.
        if (!std::isfinite(a) || !std::isfinite(b))
            continue;
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
    if (!any)
        return {};
    // Readings from 0 to 100 give -5 to 105. A constant value still needs some height: 20 gives 19
    // to 21, and 0 gives -0.5 to 0.5.
    const double room = hi > lo ? (hi - lo) * 0.05 : std::max(std::abs(hi) * 0.05, 0.5);
    return {false, lo - room, hi + room};
}

std::optional<TGraphSample> TGraphModel::SampleAt(const TGraphSeries& series, int64_t timeUs)
{
    const int64_t index = series.Samples().LastAtOrBefore(timeUs);
    if (index < 0)
        return std::nullopt;
    return series.Samples().At(index);
}

QString TGraphModel::DisplayName(const TGraphSeries& series) const
{
    const QString name = series.Name();
    const auto same = std::count_if(Series.begin(), Series.end(), [&name](const auto& s) { return s->Name() == name; });
    // The count includes the series itself, so only more than 1 means a shared name. A series made
    // from a term has no message and keeps its plain name.
    return same > 1 && series.Source().Signal.IsSet() ? series.Source().Signal.Message + QLatin1Char('.') + name : name;
}

bool TGraphModel::ShowsSamples() const
{
    return std::any_of(Series.begin(), Series.end(), [this](const auto& series) {
        return !series->Hidden
               && series->Samples().FirstAtOrAfter(ViewStartUs) < series->Samples().FirstAtOrAfter(ViewStartUs + ViewSpanUs + 1);
    });
}

// Merges the series by time. The queue holds at most one cursor per series, at its next unwritten
// sample; the earliest is written and replaced by its successor, so no combined list of all
// samples is built.
bool TGraphModel::WriteVisibleTable(const TSink& sink) const
{
    struct TCursor {
        int64_t TimeUs;
        size_t Series;
        int64_t Index;
        // Together with std::greater this puts the earliest time on top. Equal times go by series
        // index, which keeps the order of rows fixed.
        bool operator>(const TCursor& other) const
        {
            return TimeUs != other.TimeUs ? TimeUs > other.TimeUs : Series > other.Series;
        }
    };
    const int64_t endUs = ViewStartUs + ViewSpanUs;
    std::priority_queue<TCursor, std::vector<TCursor>, std::greater<>> next;
    std::vector<std::string> names;
    std::vector<std::string> units;
    std::vector<int64_t> ends;
    for (size_t s = 0; s < Series.size(); ++s) {
        const TGraphSeries& series = *Series[s];
        names.push_back(TableField(DisplayName(series)));
        units.push_back(TableField(series.Unit()));
        const TGraphSamples& samples = series.Samples();
        // Filled for hidden series as well, since names, units and ends are all indexed by the
        // series' number.
        ends.push_back(samples.FirstAtOrAfter(endUs + 1));
        const int64_t first = samples.FirstAtOrAfter(ViewStartUs);
        if (!series.Hidden && first < ends.back())
            next.push({samples.At(first).TimeUs, s, first});
    }
    std::string out = "Zeit;Signal;Wert;Einheit\r\n";
    char time[32];
    char number[MaxShortestNumberLength];
    while (!next.empty()) {
        const TCursor cursor = next.top();
        next.pop();
        const TGraphSeries& series = *Series[cursor.Series];
        const TGraphSample sample = series.Samples().At(cursor.Index);
        out += WriteSecondsText(sample.TimeUs, time);
        out += ';';
        out += names[cursor.Series];
        out += ';';
        out.append(number, WriteShortestNumber(number, series.Coding().Value(sample.Key)));
        out += ';';
        out += units[cursor.Series];
        out += "\r\n";
        if (cursor.Index + 1 < ends[cursor.Series])
            next.push({series.Samples().At(cursor.Index + 1).TimeUs, cursor.Series, cursor.Index + 1});
        // Rows are handed on in blocks of at least 64 KiB; when the sink answers false, writing
        // stops at once.
        if (out.size() >= TableBlock) {
            if (!sink(out))
                return false;
            out.clear();
        }
    }
    // Passes on the remainder: the heading alone if there were no rows, or an empty block if the
    // last row has just filled one.
    return sink(out);
}

// Layout lines: "Plots", "WertachseN" (empty: automatic, else "min;max"), "ReiheN" as
// "plot;colour;shown;S;message;signal" or "plot;colour;shown;T;identifier;term",
// "Zeitbereich" ("start;span" in microseconds), "Folgen" and "MaxWerte".
void TGraphModel::SaveLayout(QStringList& lines) const
{
    lines << QStringLiteral("Plots=%1").arg(PlotCount());
    for (int plot = 0; plot < PlotCount(); ++plot) {
        const TValueAxis& axis = Axes[size_t(plot)];
        // Keys count plots from 1, while the plot field in a series' line counts from 0.
        lines << QStringLiteral("Wertachse%1=%2").arg(plot + 1).arg(axis.Fixed ? Number(axis.Min) + QLatin1Char(';') + Number(axis.Max) : QString());
    }
    for (size_t s = 0; s < Series.size(); ++s) {
        const TGraphSeries& series = *Series[s];
        const TGraphSource& source = series.Source();
        const QString head = QStringLiteral("Reihe%1=%2;%3;%4;").arg(s + 1).arg(series.Plot).arg(series.Colour).arg(series.Hidden ? 0 : 1);
        lines << (source.Signal.IsSet() ? head + QStringLiteral("S;%1;%2").arg(source.Signal.Message, source.Signal.Signal)
                                        : head + QStringLiteral("T;%1;%2").arg(source.Id).arg(source.Term));
    }
    lines << QStringLiteral("Zeitbereich=%1;%2").arg(ViewStartUs).arg(ViewSpanUs);
    lines << QStringLiteral("Folgen=%1").arg(Follow ? 1 : 0);
    lines << QStringLiteral("MaxWerte=%1").arg(SampleLimit);
}

void TGraphModel::LoadLayout(const QStringList& lines, const TSignalDatabase& database)
{
    Series.clear();
    Axes.assign(size_t(std::clamp(ReadIntValue(lines, QStringLiteral("Plots"), 0), 0, 64)), TValueAxis{});
    for (int plot = 0; plot < PlotCount(); ++plot) {
        const QStringList range = ReadStringValue(lines, QStringLiteral("Wertachse%1").arg(plot + 1), {}).split(QLatin1Char(';'));
        bool minOk = false;
        bool maxOk = false;
        const double min = range.value(0).toDouble(&minOk);
        const double max = range.value(1).toDouble(&maxOk);
        // Anything but two numbers in rising order leaves the axis automatic; "5;5" is ignored.
        if (range.size() == 2 && minOk && maxOk && min < max)
            Axes[size_t(plot)] = {true, min, max};
    }
    for (int s = 1;; ++s) {
        const QString line = ReadStringValue(lines, QStringLiteral("Reihe%1").arg(s), {});
        const QStringList fields = line.split(QLatin1Char(';'));
        // The first missing or short line ends the list, so series must be numbered without gaps.
        if (fields.size() < 6)
            break;
        TGraphSource source;
        if (fields[3] == QLatin1String("S"))
            source.Signal = {fields[4], fields[5]};
        else
            source.Id = fields[4].toUInt();
        // A term may contain semicolons itself, so all fields from the sixth on are joined again:
        // "0;1;1;T;291;a;b" gives the term "a;b".
        if (fields[3] == QLatin1String("T"))
            source.Term = fields.mid(5).join(QLatin1Char(';'));
        else if (!source.Signal.IsSet())
            continue;
        // The plot is held to those already there, so a number too high lands in the last one.
        // Only when there are none does Add create plot 0.
        TGraphSeries& series = Add(source, std::clamp(fields[0].toInt(), 0, std::max(PlotCount() - 1, 0)), database);
        series.Colour = std::clamp(fields[1].toInt(), 0, GraphPaletteSize - 1);
        series.Hidden = fields[2] == QLatin1String("0");
    }
    // Has to wait until all series are read, because their lines use the saved plot numbers and
    // removing a plot shifts them.
    RemoveEmptyPlots();
    const QStringList range = ReadStringValue(lines, QStringLiteral("Zeitbereich"), {}).split(QLatin1Char(';'));
    bool startOk = false;
    bool spanOk = false;
    const qlonglong start = range.value(0).toLongLong(&startOk);
    const qlonglong span = range.value(1).toLongLong(&spanOk);
    if (range.size() == 2 && startOk && spanOk && span > 0)
        ShowTime(start, span);
    Follow = ReadIntValue(lines, QStringLiteral("Folgen"), 1) != 0;
    const QString limit = ReadStringValue(lines, QStringLiteral("MaxWerte"), {});
    bool limitOk = false;
    const qlonglong value = limit.toLongLong(&limitOk);
    if (limitOk && value > 0)
        SampleLimit = value;
}
