#include "app/Hauptfenster.h"

#include "app/ChildForm.h"
#include "app/ChildWindowLayout.h"
#include "app/Prompts.h"
#include "core/SettingsFile.h"
#include "app/SettingsStore.h"
#include "app/StatusConnectionPanel.h"
#include "core/ConnectionTexts.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/Info.h"
#include "dialogs/Protokoll.h"
#include "instruments/AnalogInstrument.h"
#include "instruments/BitIndikator.h"
#include "instruments/CinFile.h"
#include "instruments/EmpfangPrototyp.h"
#include "instruments/KonfigDialog.h"
#include "instruments/Oszillogramm.h"
#include "instruments/WertAnzeige.h"
#include "lists/Empfang.h"
#include "lists/Senden.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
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
constexpr int MaxSerialLength = 9;

enum ToolPicture { ToolConnect, ToolDisconnect, ToolSettings, ToolOpen, ToolReceive, ToolGauge,
                   ToolOscillogram, ToolBits, ToolValue, ToolSend };
enum ButtonGlyph { GlyphExit = 9, GlyphInfo = 8, GlyphLog = 10, GlyphReset = 11 };
}

TMainForm::TMainForm(TMainFormContext context)
    : PromptsImpl(std::move(context.Prompts))
    , CanDriver(std::move(context.Driver))
    , SettingsPath(std::move(context.SettingsPath))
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

    UpdateStatusTexts();
    actHexID->trigger();
    actStandardID->trigger();
    Connected = false;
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
    // No receive or status event may reach a window that is being destroyed.
    CanDriver->disconnect(this);
    CanDriver->DriverClose();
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

    const auto addButton = [bar](QAction* action) {
        auto* button = new QToolButton(bar);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(bar->iconSize());
        button->setAutoRaise(true);
        button->setMinimumSize(76, 52);
        bar->addWidget(button);
        return button;
    };
    VerindenToolBtn = addButton(actVerbinden);
    VerindenToolBtn->setMenu(DongleListPopup);
    VerindenToolBtn->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addSeparator();
    addButton(actEinstellungen);
    bar->addSeparator();
    addButton(actInstrumentOeffnen);
    bar->addSeparator();
    for (QAction* action : {actSendeFenster, actEmpfangsFenster, actAnalogInstrumentFenster, actOszillogrammFenster,
                            actBitIndikatorFenster, actWertAnzeigeFenster})
        addButton(action);
}

void TMainForm::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    ConnectionPanel = new TStatusConnectionPanel(*this);
    StatusPanels[0] = ConnectionPanel;
    // Panel 0 grows beyond its 80 pixels where the system font needs it for the bit rate.
    const int connectionWidth = UsbPictures.Size().width() + 5 + bar->fontMetrics().horizontalAdvance(BitRateText(7)) + 8;
    const int widths[] = {std::max(80, connectionWidth), 110, 110, 150, 50};
    for (int panel = 0; panel < 5; ++panel) {
        if (panel > 0)
            StatusPanels[panel] = new TStatusPanel(bar);
        TStatusPanel* statusPanel = StatusPanels[panel];
        statusPanel->setMinimumWidth(widths[panel]);
        if (panel < 4)
            statusPanel->setFixedWidth(widths[panel]);
        bar->addWidget(statusPanel, panel == 4 ? 1 : 0);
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
    actStandardID->setEnabled(!Connected);
    actErweiterteID->setEnabled(!Connected);
}

void TMainForm::UpdateStatusTexts()
{
    StatusPanels[1]->setText(QStringLiteral("RxMsg: %1").arg(RxCount));
    StatusPanels[2]->setText(QStringLiteral("TxMsg: %1").arg(TxCount));
    StatusPanels[3]->setText(ControllerStatusText(ControllerStatus));
    StatusPanels[4]->setText(DriverStatusText(DriverStatus));
}

void TMainForm::RepaintStatusBar()
{
    ConnectionPanel->update();
}

void TMainForm::CountTransmitted()
{
    ++TxCount;
    StatusPanels[2]->setText(QStringLiteral("TxMsg: %1").arg(TxCount));
}

void TMainForm::TransmitFrame(const TCanMsg& frame, const std::function<QString()>& logLine)
{
    CanDriver->CanTransmit(0, &frame, 1);
    if (LogWindow)
        ProtokollAddLine(logLine());
    CountTransmitted();
}

void TMainForm::ProtokollAddLine(const QString& text)
{
    if (auto* log = qobject_cast<TProtokollForm*>(LogWindow.data()))
        log->AddLine(text);
}

// ---- Reception -------------------------------------------------------------

void TMainForm::CanDriverCanRxDEvent(int, const TCanMsg* frames, int count)
{
    // Child order is taken once per batch. A window may close while a frame is offered
    // (an instrument's error box runs an event loop), hence the guarded pointers.
    QVarLengthArray<QPointer<TEmpfangPrototypForm>, 16> receivers;
    for (TChildForm* window : ChildWindows())
        if (auto* receiver = qobject_cast<TEmpfangPrototypForm*>(window))
            receivers.append(receiver);

    TCanMessage message;
    for (int i = 0; i < count; ++i) {
        BuildCanMessage(frames[i], message);
        bool FreeIt = true;
        ++RxCount;
        for (const QPointer<TEmpfangPrototypForm>& receiver : receivers)
            if (receiver)
                receiver->ReceiveMessage(message, FreeIt);
    }
    StatusPanels[1]->setText(QStringLiteral("RxMsg: %1").arg(RxCount));
}

// ---- Instrument files ------------------------------------------------------

void TMainForm::actInstrumentOeffnenExecute()
{
    const QString path = PromptsImpl->OpenFileName(
        this, {QStringLiteral("Instrument laden"), QStringLiteral("cin"), QString(), CinFileFilter()});
    if (path.isEmpty())
        return;
    const TSettingsFile file(path);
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
    dialog.LoadSettings(ProgramSettings, Connected);
    if (PromptsImpl->RunModal(dialog) != QDialog::Accepted)
        return;
    // A changed bit rate or mode takes effect at the next connection.
    dialog.StoreSettings(ProgramSettings, Connected);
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
    const TSettingsFile file(SettingsPath);
    ReadProgramSettings(file, ProgramSettings);
    const QRect bounds = ReadMainWindowBounds(file, minimumSize());
    move(bounds.topLeft());
    resize(bounds.size());
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (ChildWindowsRestored)
        return;
    ChildWindowsRestored = true;
    RestoreChildWindows(*this, ReadChildWindowRecords(TSettingsFile(SettingsPath)));
}

bool TMainForm::WriteSettingsFile()
{
    TSettingsFile file(SettingsPath);
    WriteProgramSettings(file, ProgramSettings);
    WriteMainWindowBounds(file, QRect(pos(), size()));
    WriteChildWindowRecords(file, ChildWindowRecords(*this));
    return file.UpdateFile();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!WriteSettingsFile()) {
        // Stays open, so closing can be tried again.
        PromptsImpl->ErrorBox(this, QStringLiteral("Datei \"%1\" kann nicht geschrieben werden.").arg(SettingsPath));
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
    if (Connected)
        Disconnect();
    else
        Connect();
    UpdateIdModeActions();
}

void TMainForm::Connect()
{
    int count = 0;
    if (!CanDriver->DeviceCount(count)) {
        ProtokollAddLine(QStringLiteral("Fehler beim Ermitteln der Dongle Anzahl."));
        return;
    }
    if (count == 0) {
        PromptsImpl->ErrorBox(this, QStringLiteral("Es sind keine CAN-Dongle angeschlossen."));
        return;
    }
    if (count == 1) {
        QString serial;
        if (CanDriver->SerialNumber(0, serial))
            ProgramSettings.DongleSerienNr = serial.left(MaxSerialLength);
    } else if (ProgramSettings.DongleSerienNr.isEmpty()) {
        DongleListPopup->popup(VerindenToolBtn->mapToGlobal(QPoint(0, VerindenToolBtn->height())));
        return;
    }

    CanDriver->DeviceSnr = ProgramSettings.DongleSerienNr;
    CanDriver->CanSpeed = ProgramSettings.BaudIdx;
    if (CanDriver->DriverOpen() != 0)
        return;
    // Connected before the controller starts: a device may report the running bus
    // (green picture) while it starts, and that report must not be painted over.
    SetConnectedLook(true);
    ConnectionImage = 1;
    RepaintStatusBar();
    CanDriver->CanSetMode(0, ProgramSettings.ListenOnly ? CanMode::ListenOnlyStart : CanMode::Start, CanMode::ClearAll);
}

void TMainForm::Disconnect()
{
    CloseDevice();
    CanDriver->DriverClose();
}

void TMainForm::CloseDevice()
{
    // Marked closed first: closing reports a status drop, which must not close again.
    SetConnectedLook(false);
    CanDriver->CanDeviceClose(0);
    ConnectionImage = 0;
    RepaintStatusBar();
    UpdateIdModeActions();
}

void TMainForm::SetConnectedLook(bool connected)
{
    Connected = connected;
    actVerbinden->setText(connected ? QStringLiteral("&Trennen") : QStringLiteral("&Verbinden"));
    actVerbinden->setIcon(ToolImages.Icon(connected ? ToolDisconnect : ToolConnect));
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
    const auto driver = static_cast<uint8_t>(deviceStatus & 0xFF);
    const auto controller = static_cast<uint8_t>((deviceStatus >> 8) & 0xFF);
    if (DriverStatus >= DeviceStatus::DeviceOpen && driver < DeviceStatus::DeviceOpen && Connected)
        CloseDevice();
    if (driver != DriverStatus && driver >= DeviceStatus::CanRunning) {
        ConnectionImage = 2;
        RepaintStatusBar();
    }
    DriverStatus = driver;
    ControllerStatus = controller;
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
        item->setEnabled(!Connected);
        item->setCheckable(true);
        item->setChecked(device.SerialNumber == ProgramSettings.DongleSerienNr);
        connect(item, &QAction::triggered, this, [this, position] { OnPopupMenuItemClick(position); });
    }
}

void TMainForm::OnPopupMenuItemClick(int devicePosition)
{
    QString serial;
    if (CanDriver->SerialNumber(devicePosition, serial))
        ProgramSettings.DongleSerienNr = serial.left(MaxSerialLength);
}
