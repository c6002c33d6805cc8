#include "app/Hauptfenster.h"

#include "app/ChildWindowLayout.h"
#include "app/SettingsStore.h"
#include "app/StatusConnectionPanel.h"
#include "core/CanLogReader.h"
#include "core/ConnectionTexts.h"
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
#include "instruments/WertAnzeige.h"
#include "lists/Empfang.h"
#include "lists/Senden.h"
#include "ui/ChildForm.h"
#include "ui/EmpfangPrototyp.h"
#include "ui/Prompts.h"
#include "ui/ToolBarFit.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVarLengthArray>
#include <utility>

namespace {
constexpr int DesignedWidth = 756;
constexpr int DesignedHeight = 568;
constexpr int MinimumWidth = 740;
constexpr int MinimumHeight = 525;
constexpr int ToolButtonWidth = 76;
constexpr int ToolButtonHeight = 52;

enum ToolPicture { ToolConnect, ToolDisconnect, ToolSettings, ToolOpen, ToolReceive, ToolGauge,
                   ToolOscillogram, ToolBits, ToolValue, ToolSend, ToolRecord };
enum ButtonGlyph { GlyphExit = 9, GlyphInfo = 8, GlyphLog = 10, GlyphReset = 11 };
}

TMainForm::TMainForm(TMainFormContext context)
    : ScreenClock(*context.ScreenTime)
    , PromptsImpl(std::move(context.Prompts))
    , CanDriver(std::move(context.Driver))
    , CanConnection(*CanDriver, ProgramSettings)
    , SettingsPath(std::move(context.SettingsPath))
    , SettingsReadPath(std::move(context.SettingsReadPath))
    , ProgramDir(std::move(context.ProgramDir))
    , ToolImages(MakeToolImages())
    , ButtonGlyphs(MakeButtonImages())
    , CheckerPictures(MakeCheckerImages())
    , UsbPictures(MakeUsbImages())
    , Mdi(new QMdiArea(this))
{
    setWindowTitle(QStringLiteral("Telvarin"));
    resize(DesignedWidth, DesignedHeight);
    setMinimumSize(MinimumWidth, MinimumHeight);
    Mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(Mdi);

    RegisterWindowClasses();
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();

    connect(CanDriver.get(), &TCanDriver::CanRxDEvent, this, &TMainForm::CanDriverCanRxDEvent);
    connect(CanDriver.get(), &TCanDriver::CanStatusEvent, this, &TMainForm::CanDriverCanStatusEvent);
    connect(CanDriver.get(), &TCanDriver::Diagnostic, this, &TMainForm::ProtokollAddLine);
    connect(&Recorder, &TCanRecorder::Failed, this, &TMainForm::RecordingFailed);
    connect(&CanConnection, &TConnection::Changed, this, &TMainForm::ShowConnection);
    connect(&CanConnection, &TConnection::LogLine, this, &TMainForm::ProtokollAddLine);

    UpdateStatusTexts();
    actHexID->trigger();
    actStandardID->trigger();
    ReadSettingsFile();
    UpdateIdModeActions();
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
    CanDriver->DriverClose();
    Recorder.disconnect(this);
    Recorder.Stop();
}

void TMainForm::RegisterWindowClasses()
{
    WindowRegistry.Register<TProtokollForm>();
    WindowRegistry.Register<TSendenForm>();
    WindowRegistry.Register<TEmpfangForm>();
    WindowRegistry.Register<TAnalogInstrumentForm>();
    WindowRegistry.Register<TOszillogrammForm>();
    WindowRegistry.Register<TBitIndikatorForm>();
    WindowRegistry.Register<TWertAnzeigeForm>();
}

QAction* TMainForm::MakeAction(const QString& caption, const QKeySequence& shortcut)
{
    auto* action = new QAction(caption, this);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::ApplicationShortcut);
    addAction(action);
    return action;
}

QAction* TMainForm::MakeWindowAction(const QString& caption, const QKeySequence& shortcut, const QIcon& icon,
                                     const QString& className, std::function<void(TChildForm*)> opened)
{
    QAction* action = MakeAction(caption, shortcut);
    action->setIcon(icon);
    // Kinds of window that do not exist yet stay greyed.
    action->setEnabled(WindowRegistry.Find(className) != nullptr);
    connect(action, &QAction::triggered, this, [this, className, opened = std::move(opened)] {
        TChildForm* window = OpenChildWindow(className);
        if (window && opened)
            opened(window);
    });
    return action;
}

QAction* TMainForm::MakeDisplayAction(const QString& caption, std::function<void(TDisplaySettings&)> apply)
{
    QAction* action = MakeAction(caption);
    connect(action, &QAction::triggered, this, [this, apply = std::move(apply)] {
        apply(DisplaySettings);
        RefreshMessageWindows();
    });
    return action;
}

void TMainForm::CreateActions()
{
    actVerbinden = MakeAction(QStringLiteral("&Verbinden"), Qt::Key_F2);
    actVerbinden->setIcon(ToolImages.Icon(ToolConnect));
    connect(actVerbinden, &QAction::triggered, this, &TMainForm::actVerbindenExecute);

    actAufzeichnungAbspielen = MakeAction(QStringLiteral("Aufzeichnung abspielen..."));
    connect(actAufzeichnungAbspielen, &QAction::triggered, this, [this] {
        ReplayRecording();
        UpdateIdModeActions();
    });

    actAufzeichnen = MakeAction(QStringLiteral("Aufzeichnen..."));
    actAufzeichnen->setIconText(QStringLiteral("Aufzeichnen"));
    actAufzeichnen->setIcon(ToolImages.Icon(ToolRecord));
    actAufzeichnen->setCheckable(true);
    connect(actAufzeichnen, &QAction::triggered, this, &TMainForm::actAufzeichnenExecute);

    actInstrumentOeffnen = MakeAction(QStringLiteral("Öffnen..."), Qt::Key_F3);
    actInstrumentOeffnen->setIconText(QStringLiteral("Öffnen"));
    actInstrumentOeffnen->setIcon(ToolImages.Icon(ToolOpen));
    connect(actInstrumentOeffnen, &QAction::triggered, this, &TMainForm::actInstrumentOeffnenExecute);

    actEinstellungen = MakeAction(QStringLiteral("&Einstellungen"), Qt::Key_F12);
    actEinstellungen->setIcon(ToolImages.Icon(ToolSettings));
    connect(actEinstellungen, &QAction::triggered, this, &TMainForm::actEinstellungenExecute);

    actBeenden = MakeAction(QStringLiteral("&Beenden"));
    actBeenden->setIcon(ButtonGlyphs.Icon(GlyphExit));
    connect(actBeenden, &QAction::triggered, this, &QWidget::close);

    const auto makeGroup = [this](std::initializer_list<QAction*> actions) {
        auto* group = new QActionGroup(this);
        for (QAction* action : actions) {
            action->setCheckable(true);
            group->addAction(action);
        }
    };
    actDezID = MakeDisplayAction(QStringLiteral("Dezimale ID Anzeige"), [](TDisplaySettings& d) { d.IdRadix = TIdRadix::Decimal; });
    actHexID = MakeDisplayAction(QStringLiteral("Hexadezimale ID Anzeige"), [](TDisplaySettings& d) { d.IdRadix = TIdRadix::Hexadecimal; });
    makeGroup({actDezID, actHexID});

    actDezDaten = MakeDisplayAction(QStringLiteral("Dezimale Daten Anzeige"), [](TDisplaySettings& d) { d.DataRadix = TDataRadix::Decimal; });
    actHexDaten = MakeDisplayAction(QStringLiteral("Hexadezimale Daten Anzeige"), [](TDisplaySettings& d) { d.DataRadix = TDataRadix::Hexadecimal; });
    actBinDaten = MakeDisplayAction(QStringLiteral("Binäre Daten Anzeige"), [](TDisplaySettings& d) { d.DataRadix = TDataRadix::Binary; });
    makeGroup({actDezDaten, actHexDaten, actBinDaten});
    actHexDaten->setChecked(true);

    actSendeFenster = MakeWindowAction(QStringLiteral("Sendeliste"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                       ToolImages.Icon(ToolSend), QStringLiteral("TSendenForm"));
    actEmpfangsFenster = MakeWindowAction(QStringLiteral("Empfangsliste"), QKeySequence(Qt::CTRL | Qt::Key_E),
                                          ToolImages.Icon(ToolReceive), QStringLiteral("TEmpfangForm"), [this](TChildForm* window) {
                                              if (auto* list = qobject_cast<TEmpfangForm*>(window))
                                                  list->RefreshTimerEinstellen(ProgramSettings.RxRefresh);
                                          });
    actAnalogInstrumentFenster = MakeWindowAction(QStringLiteral("Analog Instrument"), QKeySequence(Qt::CTRL | Qt::Key_A),
                                                  ToolImages.Icon(ToolGauge), QStringLiteral("TAnalogInstrumentForm"));
    actAnalogInstrumentFenster->setIconText(QStringLiteral("Analog Inst."));
    actOszillogrammFenster = MakeWindowAction(QStringLiteral("Oszillogramm"), QKeySequence(Qt::CTRL | Qt::Key_O),
                                              ToolImages.Icon(ToolOscillogram), QStringLiteral("TOszillogrammForm"));
    actWertAnzeigeFenster = MakeWindowAction(QStringLiteral("Wert Anzeige"), QKeySequence(Qt::CTRL | Qt::Key_W),
                                             ToolImages.Icon(ToolValue), QStringLiteral("TWertAnzeigeForm"));
    actBitIndikatorFenster = MakeWindowAction(QStringLiteral("Bit Indikator"), QKeySequence(Qt::CTRL | Qt::Key_B),
                                              ToolImages.Icon(ToolBits), QStringLiteral("TBitIndikatorForm"));
    actProtokoll = MakeWindowAction(QStringLiteral("Protokoll"), QKeySequence(Qt::CTRL | Qt::Key_P), ButtonGlyphs.Icon(GlyphLog),
                                    QStringLiteral("TProtokollForm"));

    actStandardID = MakeDisplayAction(QStringLiteral("Standard ID"), [](TDisplaySettings& d) { d.SetStandardIds(); });
    actErweiterteID = MakeDisplayAction(QStringLiteral("Erweiterte ID"), [](TDisplaySettings& d) { d.SetExtendedIds(); });
    makeGroup({actStandardID, actErweiterteID});

    actZaehlerReset = MakeAction(QStringLiteral("Zähler zurücksetzen"));
    const QString resetHint = QStringLiteral("Zähler für Empfangene und Gesendete Nachrichten zurücksetzen");
    actZaehlerReset->setToolTip(resetHint);
    actZaehlerReset->setStatusTip(resetHint);
    actZaehlerReset->setIcon(ButtonGlyphs.Icon(GlyphReset));
    connect(actZaehlerReset, &QAction::triggered, this, [this] { RxCount = 0; TxCount = 0; UpdateStatusTexts(); });

    actNextMDI = MakeAction(QStringLiteral("Nächstest Fenster"), QKeySequence(Qt::CTRL | Qt::Key_Tab));
    connect(actNextMDI, &QAction::triggered, Mdi, &QMdiArea::activateNextSubWindow);
    actPrevMDI = MakeAction(QStringLiteral("Verheriges Fenster"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Tab));
    connect(actPrevMDI, &QAction::triggered, Mdi, &QMdiArea::activatePreviousSubWindow);

    actInfo = MakeAction(QStringLiteral("&Info über"));
    actInfo->setIcon(ButtonGlyphs.Icon(GlyphInfo));
    connect(actInfo, &QAction::triggered, this, &TMainForm::actInfoExecute);

    CanResetMnu = new QAction(QStringLiteral("CAN-Controller Reset"), this);
    connect(CanResetMnu, &QAction::triggered, this, &TMainForm::ResetController);
}

void TMainForm::CreateMenus()
{
    QMenu* datei = menuBar()->addMenu(QStringLiteral("Datei"));
    datei->addAction(actVerbinden);
    datei->addActions({actAufzeichnungAbspielen, actAufzeichnen});
    datei->addSeparator();
    datei->addAction(actInstrumentOeffnen);
    datei->addSeparator();
    datei->addAction(actEinstellungen);
    datei->addSeparator();
    datei->addAction(actBeenden);

    QMenu* ansicht = menuBar()->addMenu(QStringLiteral("Ansicht"));
    ansicht->addActions({actDezID, actHexID});
    ansicht->addSeparator();
    ansicht->addActions({actDezDaten, actHexDaten, actBinDaten});
    ansicht->addSeparator();
    ansicht->addActions({actSendeFenster, actEmpfangsFenster, actAnalogInstrumentFenster, actOszillogrammFenster,
                         actWertAnzeigeFenster, actBitIndikatorFenster, actProtokoll});

    QMenu* controller = menuBar()->addMenu(QStringLiteral("CAN-Controller"));
    controller->addActions({actStandardID, actErweiterteID});
    controller->addSeparator();
    controller->addActions({CanResetMnu, actZaehlerReset});

    FensterMnu = menuBar()->addMenu(QStringLiteral("Fenster"));
    FensterMnu->addActions({actNextMDI, actPrevMDI});
    FensterMnu->addSeparator();

    QMenu* hilfe = menuBar()->addMenu(QStringLiteral("Hilfe"));
    hilfe->addAction(actInfo);
}

void TMainForm::CreateToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Werkzeuge"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(ToolImages.Size());
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    DongleListPopup = new QMenu(this);
    connect(DongleListPopup, &QMenu::aboutToShow, this, &TMainForm::DongleListPopupPopup);

    QList<QToolButton*> buttons;
    const auto addButton = [bar, &buttons](QAction* action) {
        auto* button = new QToolButton(bar);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(bar->iconSize());
        button->setAutoRaise(true);
        button->setMinimumHeight(ToolButtonHeight);
        bar->addWidget(button);
        buttons << button;
        return button;
    };
    VerindenToolBtn = addButton(actVerbinden);
    VerindenToolBtn->setMenu(DongleListPopup);
    VerindenToolBtn->setPopupMode(QToolButton::MenuButtonPopup);
    // Beyond the ten captioned commands there is no room at the minimum width: the
    // recording button shows its picture alone, its name in the tool tip.
    addButton(actAufzeichnen)->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addSeparator();
    addButton(actEinstellungen);
    bar->addSeparator();
    addButton(actInstrumentOeffnen);
    bar->addSeparator();
    for (QAction* action : {actSendeFenster, actEmpfangsFenster, actAnalogInstrumentFenster, actOszillogrammFenster,
                            actBitIndikatorFenster, actWertAnzeigeFenster})
        addButton(action);
    FitToolButtons(*bar, buttons, ToolButtonWidth, MinimumWidth);
}

void TMainForm::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    ConnectionPanel = new TStatusConnectionPanel(ScreenClock, UsbPictures, CanConnection, ProgramSettings);
    StatusPanels[PanelConnection] = ConnectionPanel;
    // Panel 0 grows beyond its 80 pixels where the system font needs it for the bit rate.
    const int connectionWidth = UsbPictures.Size().width() + 5 + bar->fontMetrics().horizontalAdvance(BitRateText(7)) + 8;
    const int widths[PanelCount] = {std::max(80, connectionWidth), 110, 110, 150, 50};
    for (int panel = 0; panel < PanelCount; ++panel) {
        if (panel != PanelConnection)
            StatusPanels[panel] = new TStatusPanel(ScreenClock, bar);
        TStatusPanel* statusPanel = StatusPanels[panel];
        int width = widths[panel];
        // The counters fit ten digits, and widen for more.
        if (panel == PanelRxCount || panel == PanelTxCount)
            width = std::max(width, statusPanel->WidthFor(QLatin1String(panel == PanelRxCount ? "RxMsg: " : "TxMsg: ")
                                                          + QString::number(UINT32_MAX)));
        statusPanel->setMinimumWidth(width);
        if (panel != PanelDriver)
            statusPanel->setFixedWidth(width);
        bar->addWidget(statusPanel, panel == PanelDriver ? 1 : 0);
    }
}

TChildForm* TMainForm::OpenChildWindow(const QString& className)
{
    const TWindowRegistry::TEntry* entry = WindowRegistry.Find(className);
    if (!entry)
        return nullptr;
    if (!entry->AlwaysNew) {
        for (TChildForm* window : ChildWindows()) {
            if (window->metaObject()->inherits(entry->Class)) {
                window->FormShow();
                return window;
            }
        }
    }
    TChildForm* window = entry->Create(*this);
    QMdiSubWindow* frame = Mdi->addSubWindow(window);
    frame->setWindowIcon(windowIcon());
    frame->resize(window->DesignedSize());
    if (window->MinimumFormSize().isValid())
        frame->setMinimumSize(window->MinimumFormSize());
    window->PrepareFrame(*frame);
    frame->show();
    if (qobject_cast<TProtokollForm*>(window))
        LogWindow = window;
    return window;
}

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
    connect(item, &QAction::triggered, window, &TChildForm::FormShow);
    return item;
}

void TMainForm::ChildWindowClosing(TChildForm* window)
{
    if (LogWindow == window)
        LogWindow = nullptr;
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

void TMainForm::UpdateIdModeActions()
{
    actStandardID->setEnabled(!CanConnection.Connected());
    actErweiterteID->setEnabled(!CanConnection.Connected());
}

void TMainForm::UpdateStatusTexts()
{
    StatusPanels[PanelRxCount]->setText(QStringLiteral("RxMsg: %1").arg(RxCount));
    StatusPanels[PanelTxCount]->setText(QStringLiteral("TxMsg: %1").arg(TxCount));
    StatusPanels[PanelController]->setText(ControllerStatusText(CanConnection.ControllerStatus()));
    StatusPanels[PanelDriver]->setText(DriverStatusText(CanConnection.DriverStatus()));
}

void TMainForm::RepaintStatusBar()
{
    ConnectionPanel->update();
}

void TMainForm::CountTransmitted()
{
    ++TxCount;
    StatusPanels[PanelTxCount]->setText(QStringLiteral("TxMsg: %1").arg(TxCount));
}

TTransmitResult TMainForm::TransmitFrame(const TCanMsg& frame, const std::function<QString()>& logLine)
{
    const TTransmitResult result = CanDriver->CanTransmit(0, &frame, 1);
    if (LogWindow)
        ProtokollAddLine(logLine());
    if (result == TTransmitResult::Taken)
        CountTransmitted();
    return result;
}

void TMainForm::ProtokollAddLine(const QString& text)
{
    if (auto* log = qobject_cast<TProtokollForm*>(LogWindow.data()))
        log->AddLine(text);
}

// ---- Reception -------------------------------------------------------------

void TMainForm::CanDriverCanRxDEvent(int, const TCanMsg* frames, int count)
{
    // Child order is taken once per batch. Nothing offered a frame may open an event loop
    // (an instrument's error box waits for the end of the batch); the guarded pointers
    // still keep a window that goes away from being offered the rest.
    QVarLengthArray<QPointer<TEmpfangPrototypForm>, 16> receivers;
    for (TChildForm* window : ChildWindows())
        if (auto* receiver = qobject_cast<TEmpfangPrototypForm*>(window))
            receivers.append(receiver);

    Recorder.Record(frames, count);
    TCanMessage message;
    for (int i = 0; i < count; ++i) {
        BuildCanMessage(frames[i], message);
        // A window that keeps the record copies it and clears FreeIt; the record itself
        // is this one buffer, reused for the next frame.
        bool FreeIt = true;
        ++RxCount;
        for (const QPointer<TEmpfangPrototypForm>& receiver : receivers)
            if (receiver)
                receiver->ReceiveMessage(message, FreeIt);
    }
    StatusPanels[PanelRxCount]->setText(QStringLiteral("RxMsg: %1").arg(RxCount));
    ScreenClock.BatchDone();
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
    CanDriver->OfferVirtualBuses(ProgramSettings.VirtuelleBusse);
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
    const QRect bounds = ReadMainWindowBounds(file, minimumSize(), screen()->availableVirtualGeometry());
    move(bounds.topLeft());
    resize(bounds.size());
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (ChildWindowsRestored)
        return;
    ChildWindowsRestored = true;
    const TSettingsFile file(SettingsPath, SettingsReadPath);
    qsizetype skipped = 0;
    RestoreChildWindows(*this, ReadChildWindowRecords(file, screen()->availableVirtualGeometry().size(), &skipped));
    for (const QString& note : file.ReadingNotes())
        ProtokollAddLine(note);
    if (skipped > 0)
        ProtokollAddLine(QStringLiteral("Die Einstellungsdatei nennt mehr als %1 Fenster; %2 weitere Abschnitte \"MDIFormular\" wurden übersprungen.")
                             .arg(MaxChildWindows).arg(skipped));
}

bool TMainForm::WriteSettingsFile(QString& errorText)
{
    TSettingsFile file(SettingsPath, SettingsReadPath);
    WriteProgramSettings(file, ProgramSettings);
    WriteMainWindowBounds(file, QRect(pos(), size()));
    WriteChildWindowRecords(file, ChildWindowRecords(*this));
    if (!file.UpdateFile(&errorText))
        return false;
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
        DongleListPopup->popup(VerindenToolBtn->mapToGlobal(QPoint(0, VerindenToolBtn->height())));
        break;
    case TConnection::TConnectResult::Connected:
    case TConnection::TConnectResult::Failed:
    case TConnection::TConnectResult::CountUnknown:
        break;
    }
}

// A recording is connected in place of an adapter and plays through the same reception.
void TMainForm::ReplayRecording()
{
    if (CanConnection.Connected())
        return;
    const QString fileName = PromptsImpl->OpenFileName(
        this, {QStringLiteral("Aufzeichnung abspielen"), QStringLiteral("log"), LastRecordingFile,
               QStringLiteral("candump-Log (*.log)|*.log|CAN-Log (*.csv)|*.csv|Alle Dateien (*.*)|*.*")});
    if (fileName.isEmpty())
        return;
    LastRecordingFile = fileName;
    TCanLogReader check;
    if (!check.Open(fileName)) {
        PromptsImpl->ErrorBox(this, check.ErrorText());
        return;
    }
    CanConnection.Replay(fileName);
}

void TMainForm::actAufzeichnenExecute()
{
    if (Recorder.IsRecording()) {
        StopRecording();
        return;
    }
    const QString fileName = PromptsImpl->SaveFileName(
        this, {QStringLiteral("Aufzeichnen"), QStringLiteral("log"), LastRecordingFile,
               QStringLiteral("candump-Log (*.log)|*.log|Alle Dateien (*.*)|*.*")});
    if (!fileName.isEmpty()) {
        LastRecordingFile = fileName;
        if (Recorder.Start(fileName))
            ProtokollAddLine(QStringLiteral("Aufzeichnung in \"%1\" gestartet").arg(fileName));
        else
            PromptsImpl->ErrorBox(this, QStringLiteral("Die Aufzeichnung \"%1\" kann nicht angelegt werden: %2")
                                            .arg(fileName, Recorder.ErrorText()));
    }
    actAufzeichnen->setChecked(Recorder.IsRecording());
}

void TMainForm::StopRecording()
{
    if (!Recorder.IsRecording())
        return;
    const QString fileName = Recorder.FileName();
    const int64_t count = Recorder.Stop();
    actAufzeichnen->setChecked(false);
    // A failed last write is reported by RecordingFailed.
    if (Recorder.ErrorText().isEmpty())
        ProtokollAddLine(QStringLiteral("Aufzeichnung in \"%1\" beendet: %2 Nachrichten geschrieben").arg(fileName).arg(count));
}

void TMainForm::RecordingFailed(const QString& errorText)
{
    actAufzeichnen->setChecked(false);
    const QString fileName = Recorder.FileName();
    ProtokollAddLine(QStringLiteral("Aufzeichnung in \"%1\" abgebrochen: %2 Nachrichten geschrieben")
                         .arg(fileName).arg(Recorder.FrameCount()));
    PromptsImpl->ErrorBox(this, QStringLiteral("Die Aufzeichnung \"%1\" kann nicht geschrieben werden: %2\r\n"
                                               "Die Aufzeichnung wurde beendet; was bis dahin geschrieben war, bleibt in der Datei.")
                                    .arg(fileName, errorText));
}

void TMainForm::ShowConnection()
{
    const bool connected = CanConnection.Connected();
    actVerbinden->setText(CanConnection.ActionCaption());
    actVerbinden->setIcon(ToolImages.Icon(connected ? ToolDisconnect : ToolConnect));
    actAufzeichnungAbspielen->setEnabled(!connected);
    if (!connected)
        StopRecording();   // disconnecting ends a recording
    RepaintStatusBar();
    UpdateIdModeActions();
}

void TMainForm::ResetController()
{
    ProtokollAddLine(QStringLiteral("Dongle-Reset senden"));
    CanDriver->CanSetMode(0, CanMode::Reset, CanMode::ClearQueues);
    RxCount = 0;
    TxCount = 0;
    UpdateStatusTexts();
}

void TMainForm::CanDriverCanStatusEvent(int, uint32_t deviceStatus)
{
    CanConnection.StatusEvent(deviceStatus);
    UpdateStatusTexts();
}

void TMainForm::DongleListPopupPopup()
{
    DongleListPopup->clear();
    int count = 0;
    if (!CanDriver->DeviceCount(count))
        return;
    if (count == 0) {
        DongleListPopup->addAction(QStringLiteral("Kein Dongle verfügbar"))->setEnabled(false);
        return;
    }
    QVector<TAdapterInfo> devices;
    if (!CanDriver->DeviceInfoList(devices))
        return;
    for (int position = 0; position < devices.size(); ++position) {
        const TAdapterInfo& device = devices[position];
        QAction* item = DongleListPopup->addAction(device.Description + QStringLiteral(", Ser.Nr.: ") + device.SerialNumber);
        item->setData(position);
        item->setEnabled(!CanConnection.Connected());
        item->setCheckable(true);
        item->setChecked(device.SerialNumber == ProgramSettings.DongleSerienNr);
        connect(item, &QAction::triggered, this, [this, position] { OnPopupMenuItemClick(position); });
    }
}

void TMainForm::OnPopupMenuItemClick(int devicePosition)
{
    CanConnection.ChooseAdapter(devicePosition);
}
