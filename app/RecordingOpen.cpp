/*
 * Loads a whole recording into the open windows, with progress and a way to cancel in the status
 * bar. Open picks the file, FitIntoMemory may cut it to its newest part, and the connection then
 * replays it. A set Progress marks an opening under way: Delivered counts the frames that arrived,
 * and Check ends the display once all have arrived or the connection is gone.
 */
#include "app/RecordingOpen.h"

#include "app/Connection.h"
#include "app/RecordingCommands.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace {
constexpr int64_t MiB = 1 << 20;
// Kept free for everything but the lists: windows, painting, the reading thread.
constexpr int64_t ReserveBytes = 256 * MiB;
// Enough frames for an estimate without reading a large file to its end.
constexpr int64_t SampleFrames = 65536;
}

// In bytes, less the reserve and never negative; 0 also when the file or its line cannot be read.
int64_t AvailableMemory()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Files under /proc report size 0, so the loop ends on an empty read and not on the size.
    // "MemAvailable: 8000000 kB" becomes 8000000 * 1024 - 268435456 = 7923564544.
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine())
        if (line.startsWith("MemAvailable:"))
            return std::max<int64_t>(0, line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024 - ReserveBytes);
    return 0;
}

// Moves the reader past the sample, so it is no longer at the start afterwards.
int64_t EstimatedFrames(TTraceReader& reader)
{
    TCanMsg frame;
    int64_t timeUs;
    int64_t frames = 0;
    while (frames < SampleFrames && reader.Next(frame, timeUs))
        ++frames;
    // Reading ended before the sample was full, so the number is a count and no estimate.
    if (frames < SampleFrames || reader.Position() <= 0)
        return frames;
    // Scaled by the share of the file read: 65536 frames in the first 4 MB of 400 MB give 6553600.
    return int64_t(double(frames) * double(reader.Size()) / double(reader.Position()));
}

TRecordingOpen::TRecordingOpen(QWidget* window, QStatusBar& bar, TPrompts& prompts, TConnection& connection, TMemory memory)
    : Bar(new QProgressBar)
    , CountLabel(new QLabel)
    , CancelButton(new QPushButton(QStringLiteral("Abbrechen")))
    , CancelAction(new QAction(QStringLiteral("Abbrechen"), window))
    , Memory(std::move(memory))
    , Window(window)
    , Prompts(prompts)
    , Connection(connection)
    , Panel(new QWidget)
{
    auto* layout = new QHBoxLayout(Panel);
    layout->setContentsMargins(0, 0, 0, 0);
    Bar->setRange(0, 1000);
    Bar->setMaximumWidth(160);
    Bar->setFormat(QStringLiteral("%p %"));
    layout->addWidget(Bar);
    // Room for a large count from the start, so the bar does not shift as the digits grow.
    CountLabel->setMinimumWidth(CountLabel->fontMetrics().horizontalAdvance(QStringLiteral("999.999.999 Nachrichten")));
    layout->addWidget(CountLabel);
    CancelButton->setToolTip(QStringLiteral("Das Öffnen beenden; was gelesen ist, bleibt (Esc)"));
    CancelButton->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(CancelButton);
    bar.addPermanentWidget(Panel);
    Panel->hide();
    CancelAction->setShortcut(Qt::Key_Escape);
    CancelAction->setShortcutContext(Qt::WindowShortcut);
    // Enabled during an opening alone; otherwise it would take Escape from the rest of the window.
    CancelAction->setEnabled(false);
    window->addAction(CancelAction);
    connect(CancelAction, &QAction::triggered, this, &TRecordingOpen::Cancel);
    connect(CancelButton, &QPushButton::clicked, this, &TRecordingOpen::Cancel);
}

void TRecordingOpen::Open()
{
    if (Connection.Connected())
        return;
    std::unique_ptr<TTraceReader> reader = AskForRecording(Prompts, Window, QStringLiteral("Aufzeichnung öffnen"), LastFile);
    if (!reader)
        return;
    TReplayPace pace{true, 0, std::make_shared<TReplayProgress>()};
    if (!FitIntoMemory(*reader, pace.KeepFrom))
        return;
    reader.reset();
    // Taken before `pace` is moved away. Display and counter are set up before Replay, so frames
    // delivered during that call are counted.
    Progress = pace.Progress;
    Received = 0;
    ShowProgress();
    Panel->show();
    CancelAction->setEnabled(true);
    // Without a connection Check takes the display down again.
    if (Connection.Replay(LastFile, std::move(pace)) != TConnection::TConnectResult::Connected)
        Check();
}

bool TRecordingOpen::FitIntoMemory(TTraceReader& reader, int64_t& keepFrom)
{
    // No memory needed per frame means no limit, and the division below needs a positive value.
    const int64_t perFrame = Memory.PerFrame();
    if (perFrame <= 0)
        return true;
    const int64_t frames = EstimatedFrames(reader);
    const int64_t available = Memory.Available();
    if (frames * perFrame <= available)
        return true;
    // With 100 bytes per frame and 1000000000 free, 10000000 frames fit. Of an estimated 40000000
    // that is a quarter, so keepFrom lies at three quarters of the file.
    const int64_t fit = available / perFrame;
    const QLocale german(QLocale::German);
    // The need is rounded up and the free memory down, so the two figures never look equal.
    const QString question =
        QStringLiteral("Die Aufzeichnung \"%1\" hat etwa %2 Nachrichten; die offenen Fenster bräuchten für sie etwa %3 MB "
                       "Speicher, frei sind %4 MB.\n\nNur die neuesten %5 Nachrichten öffnen, für die der Speicher reicht?")
            .arg(LastFile, german.toString(frames), german.toString((frames * perFrame + MiB - 1) / MiB),
                 german.toString(available / MiB), german.toString(fit));
    if (!Prompts.Question(Window, question))
        return false;
    // The frames lie about evenly in the file: its last share holds the newest that fit.
    keepFrom = reader.Size() - int64_t(double(reader.Size()) * double(fit) / double(frames));
    return true;
}

void TRecordingOpen::Cancel()
{
    if (Reading())
        Connection.Disconnect();
}

void TRecordingOpen::Delivered(int count)
{
    // Frames that come while no opening runs are not counted.
    if (!Progress)
        return;
    Received += count;
    ShowProgress();
}

void TRecordingOpen::ShowProgress()
{
    const int64_t size = Progress->Size;
    // In thousandths, multiplied before dividing: 3 MB of 12 MB give 250. A size of 0 shows an
    // empty bar.
    Bar->setValue(size > 0 ? int(Progress->Position * 1000 / size) : 0);
    CountLabel->setText(QStringLiteral("%1 Nachrichten").arg(QLocale(QLocale::German).toString(Received)));
}

void TRecordingOpen::Check()
{
    // Done alone is not enough, since frames already read may still be on their way: with 1000
    // read and 900 received the display stays. A lost connection ends it at once, whatever is
    // outstanding.
    if (!Progress || (Connection.Connected() && !(Progress->Done && Received >= Progress->Frames)))
        return;
    Progress.reset();
    Panel->hide();
    CancelAction->setEnabled(false);
}
