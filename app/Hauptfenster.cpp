/*
 * Runs the main window: it owns the CAN driver and the connection, hosts lists and instruments as
 * MDI children and hands received frames on to them. A driver batch is decoded frame by frame into
 * one record, counted, offered to the receiving windows and then reported to the recording loader
 * and the playback bar. Changes of the connection come back as signals that switch actions, panels
 * and a running recording. Settings are read in two steps, program settings and window bounds in
 * the constructor, databases and child windows at the first show, and are written together on
 * closing. The update methods use actions and panels without null checks, so these must be built
 * first.
 */
#include "app/Hauptfenster.h"

#include "app/BusLoadPanel.h"
#include "app/ChildWindowLayout.h"
#include "app/PlaybackBar.h"
#include "app/RecordingCommands.h"
#include "app/RecordingOpen.h"
#include "app/SettingsStore.h"
#include "app/StatusConnectionPanel.h"
#include "bus/ConnectionTexts.h"
#include "core/FileSave.h"
#include "core/SettingsFile.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/Info.h"
#include "dialogs/Protokoll.h"
#include "instruments/AnalogInstrument.h"
#include "instruments/BitIndikator.h"
#include "instruments/CinFile.h"
#include "instruments/KonfigDialog.h"
#include "instruments/Oszillogramm.h"
#include "instruments/graphs/Signalverlauf.h"
#include "instruments/WertAnzeige.h"
#include "lists/Empfang.h"
#include "lists/EntryStore.h"
#include "lists/Senden.h"
#include "ui/ChildForm.h"
#include "ui/EmpfangPrototyp.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <utility>

namespace {
constexpr int DesignedWidth = 756;
constexpr int DesignedHeight = 568;
// The matching MinimumWidth is a constant of the class, since CreateToolBar fits its buttons to it
// as well.
constexpr int MinimumHeight = 525;
}

// Members are initialised in the order the class declares them, not in the order of this list.
// CanConnection takes the driver and ProgramSettings, and Receivers takes the MDI area, so the
// declarations of those must stay ahead of their users.
TMainForm::TMainForm(TMainFormContext context)
    : ScreenClock(*context.ScreenTime)
    , PromptsImpl(std::move(context.Prompts))
    , CanDriver(std::move(context.Driver))
    , CanConnection(*CanDriver, ProgramSettings, *context.ReplayTime)
    , SettingsPath(std::move(context.SettingsPath))
    , SettingsReadPath(std::move(context.SettingsReadPath))
    , ProgramDir(std::move(context.ProgramDir))
    , ToolImages(MakeToolImages())
    , ButtonGlyphs(MakeButtonImages())
    , CheckerPictures(MakeCheckerImages())
    , UsbPictures(MakeUsbImages())
    , Mdi(new QMdiArea(this))
    , Receivers(*Mdi, [this] { return ChildWindows(); })
{
    // Received frames are handed on at the screen's beat, before anything it brings onto the
    // screen, so that they are shown on the beat they came with.
    CanDriver->SetBeat(ScreenClock);
    setWindowTitle(QStringLiteral("Telvarin"));
    resize(DesignedWidth, DesignedHeight);
    setMinimumSize(MinimumWidth, MinimumHeight);
    Mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(Mdi);

    // Must come before CreateActions: MakeWindowAction enables an action only if its window class
    // is registered by then.
    RegisterWindowClasses();
    CreateActions();
    // Takes the finished actAufzeichnen, so it follows CreateActions. The handlers made there look
    // up Recordings only when they are triggered, which is why it may be set this late.
    Recordings = std::make_unique<TRecordingCommands>(this, *PromptsImpl, CanConnection, *CanDriver, actAufzeichnen);
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    RecordingOpen = std::make_unique<TRecordingOpen>(this, *statusBar(), *PromptsImpl, CanConnection,
                                                     TRecordingOpen::TMemory{&AvailableMemory, [this] { return BytesPerFrame(); }});
    // The callback asks for the open windows each time it runs, so it empties the receive lists
    // that exist at that moment, not those open now.
    PlaybackBar = new TPlaybackBar(this, *CanDriver, [this] {
        for (TChildForm* window : ChildWindows())
            if (auto* list = qobject_cast<TEmpfangForm*>(window))
                list->ListeLeeren();
    });
    addToolBar(Qt::BottomToolBarArea, PlaybackBar);

    // Connected only now, because the slots reach the status panels, RecordingOpen and PlaybackBar
    // straight through their pointers.
    connect(CanDriver.get(), &TCanDriver::CanRxDEvent, this, &TMainForm::CanDriverCanRxDEvent);
    connect(CanDriver.get(), &TCanDriver::CanStatusEvent, this, &TMainForm::CanDriverCanStatusEvent);
    connect(CanDriver.get(), &TCanDriver::CanLostEvent, this, &TMainForm::CanDriverCanLostEvent);
    connect(CanDriver.get(), &TCanDriver::Diagnostic, this, &TMainForm::ProtokollAddLine);
    connect(Recordings.get(), &TRecordingCommands::LogLine, this, &TMainForm::ProtokollAddLine);
    connect(&CanConnection, &TConnection::Changed, this, &TMainForm::ShowConnection);
    connect(&CanConnection, &TConnection::LogLine, this, &TMainForm::ProtokollAddLine);

    UpdateStatusTexts();
    // trigger() instead of setChecked(), so that the handlers run too and write hexadecimal radix
    // and standard IDs into DisplaySettings; checking alone would only move the mark in the menu.
    actHexID->trigger();
    actStandardID->trigger();
    // From here on ProgramSettings holds the values of the file, on which the listen-only panel
    // and the question of the Info dialog below depend.
    ReadSettingsFile();
    ShowListenOnly();
    UpdateIdModeActions();
    // Lizenz stays set, and the dialog returns at the next start, unless it is accepted with the
    // box ticked. The cleared flag reaches the file only when closeEvent writes the settings.
    if (ProgramSettings.Lizenz) {
        TInfoForm info(this, *PromptsImpl, ProgramDir);
        if (PromptsImpl->RunModal(info) == QDialog::Accepted)
            ProgramSettings.Lizenz = !info.CheckBox->isChecked();
    }
}

TMainForm::~TMainForm()
{
    // Hidden while still whole: an open cell editor checks its text when the focus leaves
    // it, and asks the owner.
    hide();
    // No receive or status event may reach a window that is being destroyed.
    CanDriver->disconnect(this);
    // Follows the disconnect, so events the driver may emit while closing find no slot of this
    // window. The driver object itself is freed later, with the members.
    CanDriver->DriverClose();
}

// A new kind of window has to be added here; otherwise OpenChildWindow answers null for its name
// and its menu action stays disabled.
void TMainForm::RegisterWindowClasses()
{
    WindowRegistry.Register<TProtokollForm>();
    WindowRegistry.Register<TSendenForm>();
    WindowRegistry.Register<TEmpfangForm>();
    WindowRegistry.Register<TAnalogInstrumentForm>();
    WindowRegistry.Register<TOszillogrammForm>();
    WindowRegistry.Register<TBitIndikatorForm>();
    WindowRegistry.Register<TWertAnzeigeForm>();
    WindowRegistry.Register<TSignalverlaufForm>();
}

// Answers null for a class name that is not registered. A kind not marked AlwaysNew is opened
// once: a later call brings the frontmost open window of that kind forward and returns it.
TChildForm* TMainForm::OpenChildWindow(const QString& className)
{
    const TWindowRegistry::TEntry* entry = WindowRegistry.Find(className);
    if (!entry)
        return nullptr;
    if (!entry->AlwaysNew) {
        for (TChildForm* window : ChildWindows()) {
            // Also accepts a window of a class derived from the registered one.
            if (window->metaObject()->inherits(entry->Class)) {
                window->FormShow();
                return window;
            }
        }
    }
    // The child gets this window as its owner interface; addSubWindow then wraps it in a frame,
    // and it is the frame that is sized, shown and fitted into the area.
    TChildForm* window = entry->Create(*this);
    QMdiSubWindow* frame = Mdi->addSubWindow(window);
    frame->setWindowIcon(windowIcon());
    frame->resize(window->DesignedSize());
    if (window->MinimumFormSize().isValid())
        frame->setMinimumSize(window->MinimumFormSize());
    window->PrepareFrame(*frame);
    frame->show();
    FitIntoMdiArea(*frame);
    if (qobject_cast<TProtokollForm*>(window))
        LogWindow = window;
    return window;
}

// Qt's stacking order ends with the topmost frame, so walking it backwards gives front to back;
// frames that hold no TChildForm are left out. The list is a snapshot of plain pointers and must
// not be kept beyond a point where a window may be destroyed.
QList<TChildForm*> TMainForm::ChildWindows() const
{
    QList<TChildForm*> windows;
    const QList<QMdiSubWindow*> frames = Mdi->subWindowList(QMdiArea::StackingOrder);
    for (auto it = frames.crbegin(); it != frames.crend(); ++it)
        if (auto* window = qobject_cast<TChildForm*>((*it)->widget()))
            windows << window;
    return windows;
}

QAction* TMainForm::AddWindowMenuItem(TChildForm* window)
{
    QAction* item = FensterMnu->addAction(window->windowTitle());
    // The window is the receiver, so the connection ends with it. ChildWindowClosing expects to
    // find the item in window->WindowMenuItem when it is time to remove it.
    connect(item, &QAction::triggered, window, &TChildForm::FormShow);
    return item;
}

// Cuts the links the main window holds to a child that is going: the log pointer, its place among
// the receivers, its status text and its menu item.
void TMainForm::ChildWindowClosing(TChildForm* window)
{
    if (LogWindow == window)
        LogWindow = nullptr;
    Receivers.Closing(window);
    if (const QMdiSubWindow* active = Mdi->activeSubWindow(); active && active->widget() == window)
        ShowChildStatus(nullptr);   // no longer asked, it is going
    // The pointer is cleared as it is taken, so a second call for the same window finds nothing to
    // remove. deleteLater keeps the action alive until control is back in the event loop, in case
    // one of its signals is still being delivered.
    if (QAction* item = std::exchange(window->WindowMenuItem, nullptr)) {
        FensterMnu->removeAction(item);
        item->deleteLater();
    }
}

void TMainForm::RefreshMessageWindows()
{
    for (TChildForm* window : ChildWindows())
        window->DatenSpaltenAnpassen();
}

QStringList TMainForm::AddDatabaseFiles(const QStringList& paths, QStringList* failures)
{
    QStringList lines;
    for (const QString& path : paths) {
        QString error;
        // A file that fails does not end the loop. Its text goes into the log lines and, where the
        // caller gave a list, into failures; the start-up call gives none and therefore shows no
        // box.
        if (!Databases.AddFile(path, error, lines)) {
            lines.append(error);
            if (failures)
                failures->append(error);
        }
    }
    return lines;
}

void TMainForm::LoadDatabases(const QStringList& paths)
{
    QStringList failures;
    const qsizetype loadedBefore = Databases.FilePaths().size();
    for (const QString& line : AddDatabaseFiles(paths, &failures))
        ProtokollAddLine(line);
    // Takes the paths that this call added, relying on new ones standing at the end. With 2 files
    // loaded and 3 paths of which 1 fails, the list grows from 2 to 4 and mid(2) yields the 2 new
    // ones.
    KeptDatabasePaths += Databases.FilePaths().mid(loadedBefore);
    for (const QString& failure : failures)
        Prompts().ErrorBox(this, failure);
    DatabasesChanged();
}

void TMainForm::RemoveDatabases()
{
    Databases.Clear();
    // Also drops the paths a start could not read, so the next write of the settings no longer
    // names them.
    KeptDatabasePaths.clear();
    ProtokollAddLine(QStringLiteral("Alle Datenbanken entfernt."));
    DatabasesChanged();
}

void TMainForm::DatabasesChanged()
{
    // Goes by the kept paths, not the loaded files: a path whose file could not be read at start
    // can still be removed with this command.
    actDatenbankenEntfernen->setEnabled(!KeptDatabasePaths.isEmpty());
    for (TChildForm* window : ChildWindows())
        window->SignalDatabaseChanged();
}

void TMainForm::actDatenbankLadenExecute()
{
    const QStringList paths = PromptsImpl->OpenFileNames(
        this, {QStringLiteral("Datenbank laden"), QStringLiteral("dbc"), QString(),
               QStringLiteral("CAN-Datenbanken (*.dbc)|*.dbc|Alle Dateien (*.*)|*.*")});
    if (!paths.isEmpty())
        LoadDatabases(paths);
}

// The kind of ID can be changed only while disconnected. The state is not tracked here, so this
// must run after each change of the connection.
void TMainForm::UpdateIdModeActions()
{
    actStandardID->setEnabled(!CanConnection.Connected());
    actErweiterteID->setEnabled(!CanConnection.Connected());
}

void TMainForm::UpdateStatusTexts()
{
    StatusPanels[PanelRxCount]->SetCount(RxCountText, RxCount);
    StatusPanels[PanelTxCount]->SetCount(TxCountText, TxCount);
    StatusPanels[PanelController]->setText(ControllerStatusText(CanConnection.ControllerStatus()));
    StatusPanels[PanelDriver]->setText(DriverStatusText(CanConnection.DriverStatus()));
    ErrorPanel->SetCount(ErrorCountText, ErrorCount);
    ShowLostCount();
}

void TMainForm::ShowLostCount()
{
    LostPanel->SetCount(LostCountText, LostCount);
    // Disappears again when ResetCounters brings the count back to zero.
    LostPanel->setVisible(LostCount > 0);
}

void TMainForm::ResetCounters()
{
    RxCount = 0;
    TxCount = 0;
    ErrorCount = 0;
    LostCount = 0;
    UpdateStatusTexts();
}

void TMainForm::RepaintStatusBar()
{
    ConnectionPanel->update();
}

void TMainForm::CountTransmitted()
{
    ++TxCount;
    StatusPanels[PanelTxCount]->SetCount(TxCountText, TxCount);
}

void TMainForm::ShowListenOnlyRefusal()
{
    statusBar()->showMessage(QStringLiteral("Nicht gesendet: Der Lauschmodus ist eingestellt. %1").arg(ListenOnlySwitchText),
                             StatusMessageMs);
}

// The text of a window in the background is ignored; the panel asks for it when that window is
// activated.
void TMainForm::ChildStatusChanged(TChildForm* window)
{
    if (const QMdiSubWindow* active = Mdi->activeSubWindow(); active && active->widget() == window)
        ShowChildStatus(window);
}

// Null, or a window with an empty status text, clears the panel and hides it.
void TMainForm::ShowChildStatus(const TChildForm* window)
{
    const QString text = window ? window->StatusText() : QString();
    ChildStatusPanel->setText(text);
    ChildStatusPanel->setToolTip(text);
    ChildStatusPanel->setVisible(!text.isEmpty());
}

void TMainForm::ShowListenOnly()
{
    ListenOnlyPanel->setVisible(ProgramSettings.ListenOnly);
}

// Without an open log window the line is dropped, not kept for later. LogWindow turns null by
// itself when the window is destroyed.
void TMainForm::ProtokollAddLine(const QString& text)
{
    if (auto* log = qobject_cast<TProtokollForm*>(LogWindow.data()))
        log->AddLine(text);
}

// ---- Reception -------------------------------------------------------------

void TMainForm::CanDriverCanRxDEvent(int, const TCanMsg* frames, int count)
{
    // Nothing offered a frame may open an event loop (an instrument's error box waits for
    // the end of the batch); a window that closes or goes away during the batch is null in
    // the list from then on and offered nothing more.
    const std::vector<QPointer<TEmpfangPrototypForm>>& receivers = Receivers.ForBatch();

    // A recording read at once has no bus time to measure a load by.
    if (!RecordingOpen->Reading())
        BusLoadPanel->Count(frames, count);
    TCanMessage message;
    // Remembered so that the error panel is rewritten only after a batch that held error frames.
    const uint64_t errorsBefore = ErrorCount;
    for (int i = 0; i < count; ++i) {
        BuildCanMessage(frames[i], message);
        // A window that keeps the record copies it and clears FreeIt; the record itself
        // is this one buffer, reused for the next frame.
        bool FreeIt = true;
        // Error frames take their own way and do not raise RxCount: a batch of 10 frames with 2
        // error frames adds 8 to RxCount and 2 to ErrorCount.
        if (message.Flags & ErrorFlag) {
            ++ErrorCount;
            for (const QPointer<TEmpfangPrototypForm>& receiver : receivers)
                if (receiver)
                    receiver->ReceiveErrorFrame(message, FreeIt);
            continue;
        }
        ++RxCount;
        for (const QPointer<TEmpfangPrototypForm>& receiver : receivers)
            if (receiver)
                receiver->ReceiveMessage(message, FreeIt);
    }
    // The panels are set once per batch, after the loop, however many frames it had.
    StatusPanels[PanelRxCount]->SetCount(RxCountText, RxCount);
    if (ErrorCount != errorsBefore)
        ErrorPanel->SetCount(ErrorCountText, ErrorCount);
    // Gets the size of the whole batch, error frames included, unlike RxCount.
    RecordingOpen->Delivered(count);
    PlaybackBar->ShowPlace();
    RecordingOpen->Check();
    // Comes last, so that whatever the clock does now finds windows, counters and playback place
    // up to date.
    ScreenClock.BatchDone();
}

void TMainForm::CanDriverCanLostEvent(int, uint64_t count)
{
    // The number is added on, so each event has to carry the newly lost frames, not a running
    // total.
    LostCount += count;
    ShowLostCount();
}

// ---- Instrument files ------------------------------------------------------

void TMainForm::actInstrumentOeffnenExecute()
{
    const QString path = PromptsImpl->OpenFileName(
        this, {QStringLiteral("Instrument laden"), QStringLiteral("cin"), QString(), CinFileFilter()});
    if (path.isEmpty())
        return;
    const TSettingsFile file(path);
    for (const QString& note : file.ReadingNotes())
        ProtokollAddLine(note);
    TChildForm* window = OpenChildWindow(CinTyp(file));
    // The file itself names the class to open. An unknown class gives null, and a window that
    // takes no frames fails the cast; in both cases no values are loaded.
    auto* receiver = qobject_cast<TEmpfangPrototypForm*>(window);
    if (!receiver)
        return;
    const QStringList lines = CinLines(file);
    PromptsImpl->InfoBox(this, QStringLiteral("Werte: %1").arg(lines.size()));
    // A key the file names differently from the state key (CanID, BaseColor, ...) counts too.
    receiver->LoadState(CinLinesAsState(lines));
}

// ---- Settings dialog -------------------------------------------------------

void TMainForm::actEinstellungenExecute()
{
    TEinstellungenForm dialog(this, ButtonGlyphs);
    dialog.LoadSettings(ProgramSettings, CanConnection.Connected());
    if (PromptsImpl->RunModal(dialog) != QDialog::Accepted)
        return;
    // A changed bit rate or mode takes effect at the next connection.
    dialog.StoreSettings(ProgramSettings, CanConnection.Connected());
    // Unlike the bit rate, the virtual buses, the listen-only panel and the open receive lists
    // follow the new settings at once.
    CanDriver->OfferVirtualBuses(ProgramSettings.VirtuelleBusse);
    ShowListenOnly();
    for (TChildForm* window : ChildWindows()) {
        if (auto* list = qobject_cast<TEmpfangForm*>(window)) {
            list->ASCIISpalteAnpassen();
            list->RefreshTimerEinstellen(ProgramSettings.RxRefresh);
        }
    }
    RepaintStatusBar();
}

// ---- Settings file and Info dialog -----------------------------------------

void TMainForm::ReadSettingsFile()
{
    const TSettingsFile file(SettingsPath, SettingsReadPath);
    ReadProgramSettings(file, ProgramSettings);
    CanDriver->OfferVirtualBuses(ProgramSettings.VirtuelleBusse);
    // Relies on setMinimumSize having run. The geometry handed over spans the whole virtual
    // desktop, not just the screen the window is on.
    const QRect bounds = ReadMainWindowBounds(file, minimumSize(), screen()->availableVirtualGeometry());
    move(bounds.topLeft());
    resize(bounds.size());
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window can be shown many times; restoring again would open every child window twice.
    if (ChildWindowsRestored)
        return;
    // Set before the work starts, so that a show event arriving while windows are being restored
    // does not begin it anew.
    ChildWindowsRestored = true;
    const TSettingsFile file(SettingsPath, SettingsReadPath);
    // Restored instruments look up their signals, so the databases come first. A file that
    // is gone only shows in the log, like every other start-up trouble of the settings.
    KeptDatabasePaths = ReadDatabasePaths(file);
    const QStringList databaseLines = AddDatabaseFiles(KeptDatabasePaths);
    DatabasesChanged();
    qsizetype skipped = 0;
    RestoreChildWindows(*this, ReadChildWindowRecords(file, screen()->availableVirtualGeometry().size(), &skipped));
    // Held back until the child windows are restored, because the log window may be one of them
    // and earlier lines would be dropped.
    for (const QString& note : file.ReadingNotes() + databaseLines)
        ProtokollAddLine(note);
    if (skipped > 0)
        ProtokollAddLine(QStringLiteral("Die Einstellungsdatei nennt mehr als %1 Fenster; %2 weitere Abschnitte \"MDIFormular\" wurden übersprungen.")
                             .arg(MaxChildWindows).arg(skipped));
}

bool TMainForm::WriteSettingsFile(QString& errorText)
{
    TSettingsFile file(SettingsPath, SettingsReadPath);
    WriteProgramSettings(file, ProgramSettings);
    // pos() counts the window frame in and size() does not, which is the same pair move() and
    // resize() take when ReadSettingsFile applies the bounds.
    WriteMainWindowBounds(file, QRect(pos(), size()));
    WriteDatabasePaths(file, KeptDatabasePaths);
    WriteChildWindowRecords(file, ChildWindowRecords(*this));
    if (!file.UpdateFile(&errorText))
        return false;
    // The file just written is now the one to read. After a failure the path is kept, so the next
    // attempt starts from the same source.
    SettingsReadPath.clear();
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    QString errorText;
    if (!WriteSettingsFile(errorText)) {
        // Stays open, so closing can be tried again.
        PromptsImpl->ErrorBox(this, SaveErrorMessage(SettingsPath, errorText));
        event->ignore();
        return;
    }
    event->accept();
}

// The box "Nicht mehr beim Programmstart anzeigen" only counts at start.
void TMainForm::actInfoExecute()
{
    TInfoForm info(this, *PromptsImpl, ProgramDir);
    PromptsImpl->RunModal(info);
}

// ---- Connection ------------------------------------------------------------

void TMainForm::actVerbindenExecute()
{
    if (CanConnection.Connected())
        CanConnection.Disconnect();
    else
        Connect();
    UpdateIdModeActions();
}

void TMainForm::Connect()
{
    switch (CanConnection.Connect()) {
    case TConnection::TConnectResult::NoAdapter:
        PromptsImpl->ErrorBox(this, QStringLiteral("Es sind keine CAN-Dongle angeschlossen."));
        break;
    case TConnection::TConnectResult::ChooseAdapter:
        // Opens the list right below the button: a y equal to its height is the first row under
        // it, converted to screen coordinates as popup() expects.
        DongleListPopup->popup(VerindenToolBtn->mapToGlobal(QPoint(0, VerindenToolBtn->height())));
        break;
    // Nothing to do here for these results. Naming them instead of writing a default lets the
    // compiler warn when a new result is added.
    case TConnection::TConnectResult::Connected:
    case TConnection::TConnectResult::Failed:
    case TConnection::TConnectResult::CountUnknown:
        break;
    }
}

// Brings the window in line with the connection after each change signalled by it. Opening or
// replaying a recording is offered only while nothing is connected.
void TMainForm::ShowConnection()
{
    const bool connected = CanConnection.Connected();
    actVerbinden->setText(CanConnection.ActionCaption());
    actVerbinden->setIcon(ToolImages.Icon(connected ? ToolDisconnect : ToolConnect));
    actAufzeichnungAbspielen->setEnabled(!connected);
    actAufzeichnungOeffnen->setEnabled(!connected);
    RecordingOpen->Check();
    actFehlerSimulieren->setVisible(connected && CanDriver->SimulatesErrorFrames());
    if (!connected) {
        Recordings->Stop();   // disconnecting ends a recording
        PlaybackBar->Stopped();
    }
    // The rate comes in kbit/s and is passed on in bit/s: 500 becomes 500000.
    BusLoadPanel->SetConnected(connected, BitRateKbit(CanDriver->CanSpeed) * 1000);
    RepaintStatusBar();
    UpdateIdModeActions();
}

void TMainForm::ResetController()
{
    ProtokollAddLine(QStringLiteral("Dongle-Reset senden"));
    CanDriver->CanSetMode(0, CanMode::Reset, CanMode::ClearQueues);
    ResetCounters();
}

void TMainForm::CanDriverCanStatusEvent(int, uint32_t deviceStatus)
{
    // The connection has to take the status first, because UpdateStatusTexts reads the controller
    // and driver state back from it.
    CanConnection.StatusEvent(deviceStatus);
    UpdateStatusTexts();
}

void TMainForm::DongleListPopupPopup()
{
    DongleListPopup->DongleListPopupPopup();
}

// Receive lists in the Protokoll view are the ones that count, one packed frame each: two of them
// give 2 * sizeof(TPackedFrame), none gives 0. RecordingOpen calls this through its callback, so
// the answer follows the windows open at that time.
int64_t TMainForm::BytesPerFrame() const
{
    int64_t bytes = 0;
    for (TChildForm* window : ChildWindows())
        if (auto* list = qobject_cast<TEmpfangForm*>(window); list && list->Ansicht() == TAnsicht::Protokoll)
            bytes += int64_t(sizeof(TPackedFrame));
    return bytes;
}

bool TMainForm::Recording() const
{
    return Recordings->Recording();
}
