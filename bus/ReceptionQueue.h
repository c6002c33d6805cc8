#pragma once

#include "core/CanDevice.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// What the reading thread hands to the window's thread: frames, status reports, log lines
// and the frames it had no room for, in the order they came. The frames wait in a ring that
// starts small and doubles while the window falls behind, up to a bound; what does not fit
// then is counted, never stored.
class TReceptionQueue : public TReceptionRoom {
public:
    // 131,072 frames of 24 bytes (3 MiB, some fifteen seconds at 8,771 frames a second) to
    // start with, so a window that keeps up touches little memory.
    static constexpr size_t InitialFrames = size_t(1) << 17;
    // 1,048,576 frames, 24 MiB: two minutes of a loaded 1 Mbit/s bus, seven seconds of
    // 150,000 frames a second.
    static constexpr size_t FrameCapacity = size_t(1) << 20;
    // Status reports and lines waiting at once; a device that says more meanwhile is not heard.
    static constexpr size_t ReportCapacity = 4096;

    struct TReport {
        enum TKind : uint8_t { Status, Line, Lost };
        TKind Kind = Status;
        uint64_t AtFrame = 0;   // frames queued before it since the queue was cleared
        uint64_t Value = 0;     // the status, or the frames lost here
        QString Text;           // the line
    };

    // `wake` is called, with the queue locked, when something comes and the taker is not yet
    // due to come: once after each take that left nothing behind.
    explicit TReceptionQueue(std::function<void()> wake, size_t initialFrames = InitialFrames,
                             size_t frameCapacity = FrameCapacity);
    // `roomFreed` is called, with the queue locked, by the take that frees the room a
    // reader asked for.
    void SetRoomFreed(std::function<void()> roomFreed) { RoomFreed = std::move(roomFreed); }

    // The reading side.
    void PushFrames(const TCanMsg* frames, int count, int64_t nowUs);
    void PushStatus(uint32_t status);
    void PushLine(const QString& text);
    // Changes made by pushes so far; a call that changed it queued something.
    uint64_t Pushes() const;
    size_t Free(size_t wanted) override;

    // The window side. Copies up to `maxFrames` frames to `frames` and moves the reports
    // among them, and the ones right after the last of them, to `reports` (both emptied
    // first); `first` is the number of the first frame. True while more is waiting.
    bool Take(std::vector<TCanMsg>& frames, size_t maxFrames, std::vector<TReport>& reports, uint64_t& first);
    bool Waiting() const;
    // Forgets what waits, returns to the first ring size and starts counting anew.
    void Clear();

    // The longest time between two pushes of frames since the last call.
    int64_t TakeLongestPushGapUs();

private:
    void Pushed();   // with Mutex held
    void MakeRoom(size_t frames);   // with Mutex held
    void AddReport(TReport report);

    const std::function<void()> Wake;
    const size_t FirstRingSize;
    const size_t MaxRingSize;
    std::function<void()> RoomFreed;
    size_t RoomWanted = 0;   // a reader waits for this much room; 0: none waits
    mutable std::mutex Mutex;
    std::vector<TCanMsg> Ring;
    uint64_t Head = 0;    // frames pushed (the number of the next one)
    uint64_t Tail = 0;    // frames taken
    uint64_t Base = 0;    // the frame in the ring's first slot; moved up whenever all is taken
    size_t Slot(uint64_t frame) const { return size_t((frame - Base) % Ring.size()); }
    std::vector<TReport> Reports;
    uint64_t PushCount = 0;
    bool WakePending = false;
    int64_t LastPushUs = -1;
    int64_t LongestGapUs = 0;
};
