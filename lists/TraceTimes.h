#pragma once

#include "core/CanMessage.h"
#include "core/ChunkedArray.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

// For every frame of a trace, the time since the previous frame of its identifier, kept
// beside the trace entry for entry. The frames of an identifier share one slot whatever
// their format, as in the ID list.
class TTraceIntervals {
public:
    // False when no memory is left; the intervals are then unchanged.
    bool Append(const TCanMessage& frame)
    {
        uint32_t interval = None;
        if (!(frame.Flags & ErrorFlag)) {   // an error frame has no identifier
            const auto last = LastTimes.constFind(frame.Id);
            if (last != LastTimes.constEnd() && *last < frame.Time)
                interval = frame.Time - *last;
        }
        if (!Intervals.Append(interval))
            return false;
        if (!(frame.Flags & ErrorFlag))
            LastTimes.insert(frame.Id, frame.Time);   // allocates only for a new identifier
        return true;
    }
    size_t Count() const { return Intervals.Count(); }
    // None for the first frame of an identifier, after its time base restarted, and for error frames.
    std::optional<uint32_t> operator[](size_t index) const
    {
        const uint32_t interval = index < Intervals.Count() ? Intervals[index] : None;
        return interval == None ? std::nullopt : std::optional(interval);
    }
    // Frames were passed over (a filter dropped them): the next frame of every identifier
    // has no interval.
    void CutIntervals() { LastTimes.clear(); }
    void Clear()
    {
        Intervals.Clear();
        LastTimes.clear();
    }

private:
    static constexpr uint32_t None = UINT32_MAX;
    TChunkedArray<uint32_t, 16384> Intervals;
    QHash<uint32_t, uint32_t> LastTimes;   // by identifier
};

// The wall-clock time of frames from their driver time stamps. Adapters count from
// different origins (the epoch, their own start) and a stamp keeps only 32 bits of
// milliseconds, so the first frame anchors the stamps to the wall clock and every other
// frame lies as far from it as its stamp says.
class TWallTime {
public:
    bool Anchored() const { return IsAnchored; }
    void Anchor(uint32_t frameTime, int64_t wallMs)
    {
        AnchorFrameTime = frameTime;
        AnchorWallMs = wallMs;
        IsAnchored = true;
    }
    void Clear() { IsAnchored = false; }
    // Milliseconds since the epoch; within about 24 days of the anchor either way.
    int64_t WallMs(uint32_t frameTime) const { return AnchorWallMs + int32_t(frameTime - AnchorFrameTime); }
    // Local date and time to the millisecond: "05.03.2024 14:07:09.250".
    static QString Text(int64_t wallMs);

private:
    bool IsAnchored = false;
    uint32_t AnchorFrameTime = 0;
    int64_t AnchorWallMs = 0;
};
