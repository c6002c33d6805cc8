#include "traces/ReplayDevice.h"

#include <iterator>
#include <utility>

namespace {
constexpr int PlayIntervalMs = 5;
constexpr int64_t LongGapUs = 10'000'000;   // a wait longer than this is announced

// A wait as the log window says it, rounded: seconds, minutes, hours or days, whichever
// reads best.
QString WaitText(int64_t us)
{
    static constexpr struct {
        int64_t Us;
        const char* Unit;
    } Units[] = {{86'400'000'000, "Tagen"}, {3'600'000'000, "h"}, {60'000'000, "min"}, {1'000'000, "s"}};
    const auto* unit = std::begin(Units);
    while (us < 2 * unit->Us && unit + 1 != std::end(Units))
        ++unit;
    return QStringLiteral("%1 %2").arg((us + unit->Us / 2) / unit->Us).arg(QLatin1String(unit->Unit));
}
}

TReplayDevice::TReplayDevice(QString fileName, const TMonotonicClock& time, TReplayPace pace)
    : FileName(std::move(fileName))
    , Time(time)
    , Pace(std::move(pace))
    , Clock(time)
    , PlayTimer(this)   // moves with the device onto the thread it is read on
    , MaxSpeed(Pace.AtOnce)
{
    if (!Pace.Progress)
        Pace.Progress = std::make_shared<TReplayProgress>();
    Batch.reserve(MaxBatch);
    LoopBack.reserve(64);
    PlayTimer.setTimerType(Qt::PreciseTimer);
    PlayTimer.setInterval(PlayIntervalMs);
    connect(&PlayTimer, &QTimer::timeout, this, &TReplayDevice::Play);
}

bool TReplayDevice::Open(int)   // a recording plays at its own pace, whatever the bit rate
{
    QString error;
    Reader = OpenTrace(FileName, error);
    if (!Reader) {
        emit Diagnostic(error);
        return false;
    }
    Pace.Progress->Size = Reader->Size();
    Opened = true;
    return true;
}

void TReplayDevice::Start(bool listenOnly)
{
    if (!Opened || Started)
        return;
    MarkStarted(listenOnly);
    emit Diagnostic((Pace.AtOnce ? QStringLiteral("Aufzeichnung \"%1\" (%2) wird geöffnet") : QStringLiteral("Aufzeichnung \"%1\" (%2) wird abgespielt"))
                        .arg(FileName, QLatin1String(TraceFormatInfo(Reader->Format()).Name)));
    ReadPending();
    if (HavePending)
        FirstTimeUs = LastTimeUs = PendingTimeUs;
    PendingDueUs = 0;
    Clock.Restart(0);
    emit StatusChanged(DeviceStatus::Pack(DeviceStatus::CanRunning, DeviceStatus::Ok));
    // The first frame comes at once, once the caller has finished starting.
    PlayTimer.start();
    QTimer::singleShot(0, this, [this] { Fast() ? ReadFast() : Play(); });
}

void TReplayDevice::Reset()
{
    LoopBack.clear();
    if (Started)
        emit StatusChanged(DeviceStatus::Pack(DeviceStatus::CanRunning, DeviceStatus::Ok));
}

TTransmitResult TReplayDevice::Transmit(const TCanMsg& frame)
{
    // A recording opened at once has no bus time to send at.
    if (Pace.AtOnce)
        return TTransmitResult::NotConnected;
    if (const TTransmitResult state = TransmitState(); state != TTransmitResult::Taken)
        return state;
    // A full buffer refuses, as a real adapter's transmit buffer does.
    if (LoopBack.size() >= TransmitBufferSize)
        return TTransmitResult::BufferFull;
    TCanMsg echo = frame;
    const int64_t now = RecordedNowUs();
    echo.TimeSec = uint32_t(now / 1'000'000);
    echo.TimeUSec = uint32_t(now % 1'000'000);
    LoopBack.push_back(echo);
    return TTransmitResult::Taken;
}

void TReplayDevice::Close()
{
    // Stopped before the end: what was skipped so far is told all the same.
    if (Started && HavePending)
        ReportCounts(Pace.AtOnce ? QStringLiteral("Öffnen von \"%1\" abgebrochen: %2 Nachrichten gelesen")
                                 : QStringLiteral("Abspielen von \"%1\" beendet: %2 Nachrichten abgespielt"));
    PlayTimer.stop();
    Opened = false;
    HavePending = false;
    MarkStopped();
    LoopBack.clear();
}

int64_t TReplayDevice::RecordedNowUs() const
{
    return FirstTimeUs + Clock.PositionUs();
}

void TReplayDevice::ReadPending()
{
    HavePending = Reader->Next(Pending, PendingTimeUs);
}

void TReplayDevice::TakePending()
{
    Batch.push_back(Pending);
    ++Played;
    Pace.Progress->PlayedUs = PendingDueUs;
    ReadPending();
    if (HavePending) {
        // A time that goes back (joined recordings, a wrapped clock) plays at once.
        PendingDueUs += std::max<int64_t>(0, PendingTimeUs - LastTimeUs);
        LastTimeUs = PendingTimeUs;
    }
}

void TReplayDevice::Play()
{
    if (!Started || Fast())
        return;
    const bool wasPending = HavePending;
    const int64_t positionUs = Clock.PositionUs();
    Batch.clear();
    // Looped-back frames go first: they were sent before this turn.
    for (size_t i = 0; i < LoopBack.size() && Batch.size() < MaxBatch; ++i)
        Batch.push_back(LoopBack[i]);
    LoopBack.erase(LoopBack.begin(), LoopBack.begin() + qsizetype(Batch.size()));
    while (HavePending && PendingDueUs <= positionUs && Batch.size() < MaxBatch)
        TakePending();
    ReportMalformed();
    if (HavePending && !Clock.IsPaused() && Clock.WaitUs(PendingDueUs) > LongGapUs && PendingDueUs != AnnouncedDueUs) {
        AnnouncedDueUs = PendingDueUs;
        emit Diagnostic(QStringLiteral("Die nächste Nachricht der Aufzeichnung folgt erst in %1").arg(WaitText(Clock.WaitUs(PendingDueUs))));
    }
    Deliver();
    // A handler may have closed the device meanwhile.
    if (Started && wasPending && !HavePending)
        AtEnd();
}

void TReplayDevice::Deliver()
{
    if (!Batch.empty())
        emit FramesReceived(Batch.data(), int(Batch.size()));
}

void TReplayDevice::ReportMalformed()
{
    if (!MalformedReported && Reader->MalformedCount() > 0) {
        MalformedReported = true;
        emit Diagnostic(Reader->FirstMalformedNote());
    }
}

void TReplayDevice::RoomFreed()
{
    ReadFast();
}

void TReplayDevice::Kick()
{
    QMetaObject::invokeMethod(this, &TReplayDevice::ReadFast, Qt::QueuedConnection);
}

// One batch when the windows have room for it, then the next on the next turn of the
// reading thread's loop, so that calls into the device get their turn between.
void TReplayDevice::ReadFast()
{
    if (!Started || !HavePending || !Fast())
        return;
    if (Room && Room->Free(MaxBatch) < MaxBatch)
        return;   // RoomFreed follows
    Batch.clear();
    while (HavePending && Batch.size() < MaxBatch && (SeekUs < 0 || PendingDueUs <= SeekUs)) {
        if (Played == 0 && Pace.KeepFrom > 0 && Reader->Position() <= Pace.KeepFrom) {
            ++PassedOver;
            ReadPending();
        } else {
            TakePending();
        }
    }
    if (SeekUs >= 0 && (!HavePending || PendingDueUs > SeekUs)) {
        Clock.Restart(SeekUs);   // arrived: on at the chosen pace
        SeekUs = -1;
    }
    ReportMalformed();
    Pace.Progress->Position = Reader->Position();
    Pace.Progress->Frames = Played;
    Pace.Progress->Done = !HavePending;
    Deliver();
    if (!Started)
        return;   // closed by a handler
    if (HavePending && Fast())
        Kick();
    else if (!HavePending)
        AtEnd();
}

void TReplayDevice::AtEnd()
{
    if (Loop && Played > 0) {
        emit Diagnostic(QStringLiteral("Aufzeichnung \"%1\" beginnt von vorn").arg(FileName));
        if (Rewind())
            Clock.Restart(0);
        return;
    }
    if (PassedOver > 0)
        emit Diagnostic(QStringLiteral("Die ältesten %1 Nachrichten wurden übergangen, die neuesten %2 behalten").arg(PassedOver).arg(Played));
    ReportCounts(Pace.AtOnce ? QStringLiteral("Aufzeichnung \"%1\" geöffnet: %2 Nachrichten gelesen")
                             : QStringLiteral("Ende der Aufzeichnung \"%1\": %2 Nachrichten abgespielt"));
}

// The file from its first frame again.
bool TReplayDevice::Rewind()
{
    QString error;
    std::unique_ptr<TTraceReader> reader = OpenTrace(FileName, error);
    if (!reader) {
        emit Diagnostic(error);
        HavePending = false;
        return false;
    }
    Reader = std::move(reader);
    Played = 0;
    Pace.Progress->PlayedUs = 0;
    MalformedReported = false;
    AnnouncedDueUs = -1;
    ReadPending();
    LastTimeUs = PendingTimeUs;
    PendingDueUs = 0;
    if (Fast())
        Kick();
    return true;
}

void TReplayDevice::SetSpeed(double speed)
{
    const bool wasMax = std::exchange(MaxSpeed, speed <= 0);
    if (MaxSpeed) {
        Kick();
        return;
    }
    // From "max" the pace goes on at the last frame delivered.
    if (wasMax)
        Clock.Restart(Pace.Progress->PlayedUs);
    Clock.SetSpeed(speed);
}

void TReplayDevice::SetPaused(bool paused)
{
    Clock.SetPaused(paused);
    if (MaxSpeed && !paused) {
        Clock.Restart(Pace.Progress->PlayedUs);
        Kick();
    }
}

void TReplayDevice::Step()
{
    if (!Started || !Clock.IsPaused() || !HavePending)
        return;
    Batch.clear();
    TakePending();
    Clock.Restart(Pace.Progress->PlayedUs);
    Deliver();
    if (Started && !HavePending)
        AtEnd();
}

void TReplayDevice::Seek(int64_t positionUs)
{
    if (!Started)
        return;
    // Behind what was delivered: the windows get everything up to it again, from the start.
    if (positionUs < Pace.Progress->PlayedUs && !Rewind())
        return;
    SeekUs = std::max<int64_t>(0, positionUs);
    if (!HavePending)
        return;
    Kick();
}

void TReplayDevice::ReportCounts(const QString& lastLine)
{
    if (!Reader->ErrorText().isEmpty())
        emit Diagnostic(Reader->ErrorText());
    for (const QString& note : Reader->CountNotes())
        emit Diagnostic(note);
    emit Diagnostic(lastLine.arg(FileName).arg(Played));
}
