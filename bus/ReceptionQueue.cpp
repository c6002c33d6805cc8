/*
 * Buffers frames in a ring and reports in a list beside it, under one mutex, until Take fetches
 * both in batches. Head and Tail are running frame numbers, not indexes: their difference is what
 * waits, and Slot gives a number's place in the ring. A report keeps the Head of its push as
 * AtFrame, by which Take returns it behind the frames that came before it.
 */
#include "bus/ReceptionQueue.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

TReceptionQueue::TReceptionQueue(std::function<void()> wake, size_t initialFrames, size_t frameCapacity)
    : Wake(std::move(wake))
    , FirstRingSize(std::min(initialFrames, frameCapacity))
    , MaxRingSize(frameCapacity)
    , Ring(FirstRingSize)
{
    Reports.reserve(ReportCapacity);
}

// Runs with Mutex held, and so does Wake, which therefore must not call the queue. Only the first
// push after the queue was emptied wakes.
void TReceptionQueue::Pushed()
{
    ++PushCount;
    if (!std::exchange(WakePending, true))
        Wake();
}

void TReceptionQueue::PushFrames(const TCanMsg* frames, int count, int64_t nowUs)
{
    const std::lock_guard lock(Mutex);
    // Negative after Clear, so the pause across it does not count as a gap.
    if (LastPushUs >= 0)
        LongestGapUs = std::max(LongestGapUs, nowUs - LastPushUs);
    LastPushUs = nowUs;
    MakeRoom(size_t(count));
    const size_t room = Ring.size() - size_t(Head - Tail);
    // At the ring's bound the first frames stay and the rest is lost: with room for 3, a push of 5
    // stores 3 and reports 2.
    const size_t stored = std::min(room, size_t(count));
    for (size_t i = 0; i < stored; ++i)
        Ring[Slot(Head + i)] = frames[i];
    Head += stored;
    if (const uint64_t lost = uint64_t(count) - stored; lost > 0) {
        // Frames lost at the same place make one report.
        if (!Reports.empty() && Reports.back().Kind == TReport::Lost && Reports.back().AtFrame == Head)
            Reports.back().Value += lost;
        else
            AddReport({TReport::Lost, Head, lost, {}});
    }
    Pushed();
}

// Doubles the ring, up to its bound, until the waiting frames and `frames` more fit; the
// waiting ones move to its start in order. Rare: only while the window falls behind.
void TReceptionQueue::MakeRoom(size_t frames)
{
    const size_t needed = size_t(Head - Tail) + frames;
    if (needed <= Ring.size() || Ring.size() >= MaxRingSize)
        return;
    size_t size = Ring.size();
    // With a ring of 4, 3 waiting and 6 more, 9 are needed: 4 becomes 8, then 16, if the bound
    // allows.
    while (size < needed && size < MaxRingSize)
        size = std::min(size * 2, MaxRingSize);
    std::vector<TCanMsg> larger(size);
    for (uint64_t frame = Tail; frame != Head; ++frame)
        larger[size_t(frame - Tail)] = Ring[Slot(frame)];
    Ring.swap(larger);
    // Only Base moves; Head and Tail keep their numbers, so the AtFrame of waiting reports stays
    // right.
    Base = Tail;
}

void TReceptionQueue::PushStatus(uint32_t status)
{
    const std::lock_guard lock(Mutex);
    AddReport({TReport::Status, Head, status, {}});
    Pushed();
}

void TReceptionQueue::PushLine(const QString& text)
{
    const std::lock_guard lock(Mutex);
    AddReport({TReport::Line, Head, 0, text});
    Pushed();
}

void TReceptionQueue::AddReport(TReport report)
{
    if (Reports.size() < ReportCapacity)
        Reports.push_back(std::move(report));
}

size_t TReceptionQueue::Free(size_t wanted)
{
    const std::lock_guard lock(Mutex);
    const size_t room = Ring.size() - size_t(Head - Tail);
    // Cut to the ring's size, since more could never become free. A new request replaces the one
    // before, and enough room cancels it.
    RoomWanted = room < wanted ? std::min(wanted, Ring.size()) : 0;
    return room;
}

uint64_t TReceptionQueue::Pushes() const
{
    const std::lock_guard lock(Mutex);
    return PushCount;
}

bool TReceptionQueue::Take(std::vector<TCanMsg>& frames, size_t maxFrames, std::vector<TReport>& reports, uint64_t& first)
{
    frames.clear();
    reports.clear();
    const std::lock_guard lock(Mutex);
    first = Tail;
    const size_t count = std::min(maxFrames, size_t(Head - Tail));
    const size_t start = Slot(Tail);
    // The frames may wrap: in a ring of 8, 5 frames from index 6 are 2 up to the end and 3 from
    // the start.
    const size_t before = std::min(count, Ring.size() - start);   // up to the ring's end
    frames.insert(frames.end(), Ring.begin() + std::ptrdiff_t(start), Ring.begin() + std::ptrdiff_t(start + before));
    frames.insert(frames.end(), Ring.begin(), Ring.begin() + std::ptrdiff_t(count - before));
    Tail += count;
    // A window that keeps up finds the frames in the ring's first few pages, which stay hot.
    if (Tail == Head)
        Base = Head;
    // Head never falls between clears, so reports are sorted by AtFrame. One exactly at Tail
    // belongs to this take, as the frames before it are out.
    const auto end = std::find_if(Reports.begin(), Reports.end(), [&](const TReport& report) { return report.AtFrame > Tail; });
    reports.insert(reports.end(), std::make_move_iterator(Reports.begin()), std::make_move_iterator(end));
    Reports.erase(Reports.begin(), end);
    if (RoomWanted > 0 && Ring.size() - size_t(Head - Tail) >= RoomWanted) {
        RoomWanted = 0;
        RoomFreed();
    }
    const bool more = Head != Tail || !Reports.empty();
    // While something is left, pushes do not wake: the caller must come back by itself when told
    // there is more.
    WakePending = more;
    return more;
}

bool TReceptionQueue::Waiting() const
{
    const std::lock_guard lock(Mutex);
    return Head != Tail || !Reports.empty();
}

void TReceptionQueue::Clear()
{
    const std::lock_guard lock(Mutex);
    // PushCount is not reset, so a caller comparing it across a Clear still notices new pushes.
    Head = Tail = Base = 0;
    if (Ring.size() != FirstRingSize)
        std::vector<TCanMsg>(FirstRingSize).swap(Ring);
    RoomWanted = 0;
    Reports.clear();
    WakePending = false;
    LastPushUs = -1;
}

int64_t TReceptionQueue::TakeLongestPushGapUs()
{
    const std::lock_guard lock(Mutex);
    return std::exchange(LongestGapUs, 0);
}
