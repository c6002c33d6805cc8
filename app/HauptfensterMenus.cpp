// The main window's actions, shared by menu and tool bar, its menus, tool bar and
// status bar.
#include "app/Hauptfenster.h"

#include "app/RecordingCommands.h"
#include "app/PlaybackBar.h"
#include "app/RecordingOpen.h"
#include "app/SignalExportCommand.h"
#include "app/BusLoadPanel.h"
#include "app/StatusConnectionPanel.h"
#include "bus/ConnectionTexts.h"
#include "lists/Empfang.h"
#include "ui/StatusPanel.h"
#include "ui/ToolBarFit.h"

#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr int ToolButtonWidth = 76;
constexpr int ToolButtonHeight = 52;

// Positions in ButtonGlyphs, so they have to follow the order of the pictures MakeButtonImages
// delivers.
enum ButtonGlyph { GlyphExit = 9, GlyphInfo = 8, GlyphLog = 10, GlyphReset = 11 };
}

// The action belongs to the window and is also added to it, so its shortcut works without a menu
// entry. The application-wide context keeps the key working while the focus is in another window
// of the program.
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
    // The registry is asked twice: now, to enable the action, and again at each trigger, to open
    // the window. A class registered after this call would leave the action greyed.
    QAction* action = MakeAction(caption, shortcut);
    action->setIcon(icon);
    // Kinds of window that do not exist yet stay greyed.
    action->setEnabled(WindowRegistry.Find(className) != nullptr);
    // `opened` also runs when OpenChildWindow merely brought an open window forward, so it must
    // bear being applied repeatedly to the same window. It is skipped when no window came back.
    connect(action, &QAction::triggered, this, [this, className, opened = std::move(opened)] {
        TChildForm* window = OpenChildWindow(className);
        if (window && opened)
            opened(window);
    });
    return action;
}

// The child windows read the settings through Display(), so `apply` has to change them before the
// refresh. Choosing the entry that is already checked applies and refreshes once more, with the
// same result.
QAction* TMainForm::MakeDisplayAction(const QString& caption, std::function<void(TDisplaySettings&)> apply)
{
    QAction* action = MakeAction(caption);
    connect(action, &QAction::triggered, this, [this, apply = std::move(apply)] {
        apply(DisplaySettings);
        RefreshMessageWindows();
    });
    return action;
}

// Needs the tool pictures and a filled window registry. Recordings, RecordingOpen and PlaybackBar
// do not exist yet, so the handlers reach them through `this` when triggered and must not capture
// their present values.
void TMainForm::CreateActions()
{
    actVerbinden = MakeAction(QStringLiteral("&Verbinden"), Qt::Key_F2);
    actVerbinden->setIcon(ToolImages.Icon(ToolConnect));
    connect(actVerbinden, &QAction::triggered, this, &TMainForm::actVerbindenExecute);

    actAufzeichnungOeffnen = MakeAction(QStringLiteral("Aufzeichnung öffnen..."), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O));
    connect(actAufzeichnungOeffnen, &QAction::triggered, this, [this] { RecordingOpen->Open(); });

    actAufzeichnungAbspielen = MakeAction(QStringLiteral("Aufzeichnung abspielen..."));
    connect(actAufzeichnungAbspielen, &QAction::triggered, this, [this] {
        // A null progress leaves the playback bar as it is; otherwise the bar takes this shared
        // pointer together with the file name to show.
        if (std::shared_ptr<TReplayProgress> progress = Recordings->Replay())
            PlaybackBar->Playing(std::move(progress), Recordings->LastFileName());
        UpdateIdModeActions();
    });

    actAufzeichnen = MakeAction(QStringLiteral("Aufzeichnen..."));
    // Tool buttons show the icon text, menus the full caption, so the dots appear in the menu
    // alone.
    actAufzeichnen->setIconText(QStringLiteral("Aufzeichnen"));
    actAufzeichnen->setIcon(ToolImages.Icon(ToolRecord));
    // Qt flips the check mark before it emits triggered. When ToggleRecording runs, the action
    // already shows the wanted state, and the mark has to be set back if no recording starts.
    actAufzeichnen->setCheckable(true);
    connect(actAufzeichnen, &QAction::triggered, this, [this] { Recordings->ToggleRecording(); });

    actInstrumentOeffnen = MakeAction(QStringLiteral("Öffnen..."), Qt::Key_F3);
    actInstrumentOeffnen->setIconText(QStringLiteral("Öffnen"));
    actInstrumentOeffnen->setIcon(ToolImages.Icon(ToolOpen));
    connect(actInstrumentOeffnen, &QAction::triggered, this, &TMainForm::actInstrumentOeffnenExecute);

    actDatenbankLaden = MakeAction(QStringLiteral("Datenbank laden..."));
    connect(actDatenbankLaden, &QAction::triggered, this, &TMainForm::actDatenbankLadenExecute);
    actDatenbankenEntfernen = MakeAction(QStringLiteral("Datenbanken entfernen"));
    // Nothing is loaded yet; DatabasesChanged enables it once there are paths to remove.
    actDatenbankenEntfernen->setEnabled(false);
    connect(actDatenbankenEntfernen, &QAction::triggered, this, &TMainForm::RemoveDatabases);

    actEinstellungen = MakeAction(QStringLiteral("&Einstellungen"), Qt::Key_F12);
    actEinstellungen->setIcon(ToolImages.Icon(ToolSettings));
    connect(actEinstellungen, &QAction::triggered, this, &TMainForm::actEinstellungenExecute);

    actBeenden = MakeAction(QStringLiteral("&Beenden"));
    actBeenden->setIcon(ButtonGlyphs.Icon(GlyphExit));
    // close() leads through closeEvent, so quitting by the menu also writes the settings, and the
    // window stays open if that fails.
    connect(actBeenden, &QAction::triggered, this, &QWidget::close);

    // An action group is exclusive by default, so checking one action unchecks the others of its
    // group. The groups belong to the window and need no pointer kept.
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
    // Has to follow makeGroup, which makes the action checkable. setChecked() does not emit
    // triggered, so this marks the entry without running its handler; DataRadix keeps the value
    // DisplaySettings starts with.
    actHexDaten->setChecked(true);

    actSendeFenster = MakeWindowAction(QStringLiteral("Sendeliste"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                       ToolImages.Icon(ToolSend), QStringLiteral("TSendenForm"));
    actEmpfangsFenster = MakeWindowAction(QStringLiteral("Empfangsliste"), QKeySequence(Qt::CTRL | Qt::Key_E),
                                          ToolImages.Icon(ToolReceive), QStringLiteral("TEmpfangForm"), [this](TChildForm* window) {
                                              // A receive list is given the refresh setting
                                              // whenever this action opens it or brings it
                                              // forward. Later changes reach it from
                                              // actEinstellungenExecute.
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
    // Has no picture and no place on the tool bar; the menu and the shortcut are the ways to it.
    actSignalverlaufFenster = MakeWindowAction(QStringLiteral("Signalverlauf"), QKeySequence(Qt::CTRL | Qt::Key_L), QIcon(),
                                               QStringLiteral("TSignalverlaufForm"));
    actProtokoll = MakeWindowAction(QStringLiteral("Protokoll"), QKeySequence(Qt::CTRL | Qt::Key_P), ButtonGlyphs.Icon(GlyphLog),
                                    QStringLiteral("TProtokollForm"));

    // These go through MakeDisplayAction like the radix entries, but UpdateIdModeActions disables
    // both while connected. The constructor triggers the first one to set the starting state.
    actStandardID = MakeDisplayAction(QStringLiteral("Standard ID"), [](TDisplaySettings& d) { d.SetStandardIds(); });
    actErweiterteID = MakeDisplayAction(QStringLiteral("Erweiterte ID"), [](TDisplaySettings& d) { d.SetExtendedIds(); });
    makeGroup({actStandardID, actErweiterteID});

    actZaehlerReset = MakeAction(QStringLiteral("Zähler zurücksetzen"));
    const QString resetHint = QStringLiteral("Zähler für Empfangene und Gesendete Nachrichten zurücksetzen");
    actZaehlerReset->setToolTip(resetHint);
    actZaehlerReset->setStatusTip(resetHint);
    actZaehlerReset->setIcon(ButtonGlyphs.Icon(GlyphReset));
    connect(actZaehlerReset, &QAction::triggered, this, &TMainForm::ResetCounters);

    actNextMDI = MakeAction(QStringLiteral("Nächstest Fenster"), QKeySequence(Qt::CTRL | Qt::Key_Tab));
    // Connected straight to the MDI area, which exists already because the constructor creates it
    // in its initialiser list.
    connect(actNextMDI, &QAction::triggered, Mdi, &QMdiArea::activateNextSubWindow);
    actPrevMDI = MakeAction(QStringLiteral("Verheriges Fenster"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Tab));
    connect(actPrevMDI, &QAction::triggered, Mdi, &QMdiArea::activatePreviousSubWindow);

    actInfo = MakeAction(QStringLiteral("&Info über"));
    actInfo->setIcon(ButtonGlyphs.Icon(GlyphInfo));
    connect(actInfo, &QAction::triggered, this, &TMainForm::actInfoExecute);

    // Made without MakeAction: it has no shortcut and is not added to the window, so the menu
    // entry is the only way to trigger it.
    CanResetMnu = new QAction(QStringLiteral("CAN-Controller Reset"), this);
    connect(CanResetMnu, &QAction::triggered, this, &TMainForm::ResetController);

    // The simulator's bus has no faults of its own; this one shows what an error looks like.
    actFehlerSimulieren = new QAction(QStringLiteral("Fehlerrahmen simulieren"), this);
    // ShowConnection makes it visible while a driver that can simulate error frames is connected,
    // and hides it again afterwards.
    actFehlerSimulieren->setVisible(false);
    connect(actFehlerSimulieren, &QAction::triggered, this, [this] { CanDriver->SimulateErrorFrame(); });
}

void TMainForm::CreateMenus()
{
    QMenu* datei = menuBar()->addMenu(QStringLiteral("Datei"));
    datei->addAction(actVerbinden);
    datei->addActions({actAufzeichnungOeffnen, actAufzeichnungAbspielen, actAufzeichnen});
    datei->addSeparator();
    datei->addAction(actInstrumentOeffnen);
    datei->addSeparator();
    datei->addActions({actDatenbankLaden, actDatenbankenEntfernen});
    // Lives on the heap because the menu entry calls Run on it long after this method has
    // returned.
    auto* signalExport = new TSignalExportCommand(this, *PromptsImpl, Databases);
    datei->addAction(QStringLiteral("Signale exportieren..."), signalExport, &TSignalExportCommand::Run);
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
                         actWertAnzeigeFenster, actBitIndikatorFenster, actSignalverlaufFenster, actProtokoll});

    QMenu* controller = menuBar()->addMenu(QStringLiteral("CAN-Controller"));
    controller->addActions({actStandardID, actErweiterteID});
    controller->addSeparator();
    // The simulation entry is put in place for good; as long as its action is invisible, the menu
    // does not show it.
    controller->addActions({CanResetMnu, actZaehlerReset, actFehlerSimulieren});

    FensterMnu = menuBar()->addMenu(QStringLiteral("Fenster"));
    FensterMnu->addActions({actNextMDI, actPrevMDI});
    // AddWindowMenuItem appends the entries of the open windows below this line, so the menu must
    // exist before the first child window is opened.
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

    // Made before the connect button, which takes it as its menu. Connect() pops up the same menu
    // when an adapter has to be chosen.
    DongleListPopup = new TAdapterMenu(*CanDriver, CanConnection, ProgramSettings, this);

    QList<QToolButton*> buttons;
    // Builds the buttons by hand instead of letting the bar make them from actions, so that each
    // can be sized and collected for FitToolButtons. Caption, picture, tool tip and enabled state
    // still follow the default action.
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
    // Splits the button in two: the main part triggers actVerbinden, the arrow beside it opens the
    // adapter list.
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
    // Has to come last, when all buttons are in the list. Ten buttons of 76 pixels would need 760,
    // more than the minimum window width of 740 even before separators, so both limits are handed
    // over.
    FitToolButtons(*bar, buttons, ToolButtonWidth, MinimumWidth);
}

void TMainForm::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    // Created without a parent; the bar becomes its parent when addWidget takes it in the loop
    // below.
    ConnectionPanel = new TStatusConnectionPanel(ScreenClock, UsbPictures, CanConnection, ProgramSettings);
    StatusPanels[PanelConnection] = ConnectionPanel;
    // Panel 0 grows beyond its 80 pixels where the system font needs it for the bit rate.
    const int connectionWidth = UsbPictures.Size().width() + 5 + bar->fontMetrics().horizontalAdvance(BitRateText(7)) + 8;
    BusLoadPanel = new TBusLoadPanel(ScreenClock, bar);
    StatusPanels[PanelBusLoad] = BusLoadPanel;
    // Measured with the text for full load, so that the panel need not change its width as the
    // load varies.
    const int busLoadWidth = BusLoadPanel->WidthFor(QStringLiteral("Buslast: 100,0 %"));
    // One starting width per panel index, so the order here must match the panel constants. With a
    // picture of 16 pixels and a text of 60, connectionWidth is 16 + 5 + 60 + 8 = 89 and replaces
    // the 80; with a text of 50 it is 79 and the 80 stays.
    const int widths[PanelCount] = {std::max(80, connectionWidth), 110, 110, 150, 50, busLoadWidth};
    for (int panel = 0; panel < PanelCount; ++panel) {
        // The connection and bus load panels are already in their slots; the slots still null get
        // a plain panel.
        if (!StatusPanels[panel])
            StatusPanels[panel] = new TStatusPanel(ScreenClock, bar);
        TStatusPanel* statusPanel = StatusPanels[panel];
        // For the two counters UINT32_MAX is just a sample of ten digits, 4294967295; the counters
        // themselves have 64 bits.
        int width = widths[panel];
        // The counters fit ten digits, and widen for more.
        if (panel == PanelRxCount || panel == PanelTxCount)
            width = std::max(width, statusPanel->WidthFor((panel == PanelRxCount ? RxCountText : TxCountText)
                                                          + QString::number(UINT32_MAX)));
        statusPanel->setMinimumWidth(width);
        // The driver panel is the one left free to grow. Together with its stretch of 1 below it
        // takes up spare room in the bar, while the others keep their width.
        if (panel != PanelDriver)
            statusPanel->setFixedWidth(width);
        bar->addWidget(statusPanel, panel == PanelDriver ? 1 : 0);
    }
    // These panels are inserted by index into the finished row, so the order of the calls matters.
    // The error panel goes behind the TxMsg panel and the lost panel behind that. The listen-only
    // panel moves everything after the connection panel one place on; inserted first, it would
    // make PanelTxCount + 1 point in front of the TxMsg panel.
    CreateErrorPanel();
    CreateLostPanel();
    CreateListenOnlyPanel();
    CreateChildStatusPanel();
}

// Takes what the bar leaves; the tool tip shows a text cut short whole.
void TMainForm::CreateChildStatusPanel()
{
    ChildStatusPanel = new TStatusPanel(ScreenClock, statusBar());
    // Ignoring the text's width lets the panel shrink below it, so a long status text cannot force
    // the window wider.
    ChildStatusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A permanent widget stays visible while a temporary message, such as the one of
    // ShowListenOnlyRefusal, covers the normal panels on the left.
    statusBar()->addPermanentWidget(ChildStatusPanel, 1);
    ChildStatusPanel->hide();
    // The signal carries null when the area has no active window any more, for example after the
    // last one closed; the panel is then cleared and hidden.
    connect(Mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* frame) {
        ShowChildStatus(frame ? qobject_cast<const TChildForm*>(frame->widget()) : nullptr);
    });
}

void TMainForm::CreateListenOnlyPanel()
{
    QStatusBar* bar = statusBar();
    ListenOnlyPanel = new TStatusPanel(ScreenClock, bar);
    ListenOnlyPanel->setText(QStringLiteral("Lauschmodus"));
    ListenOnlyPanel->setToolTip(QStringLiteral("Lauschmodus: Telvarin sendet nichts auf den Bus.\n%1").arg(ListenOnlySwitchText));
    // Measured after setText, from the panel's own text, which does not change later. Whether the
    // panel is seen is decided by ShowListenOnly, once the settings are read.
    ListenOnlyPanel->setFixedWidth(ListenOnlyPanel->WidthFor(ListenOnlyPanel->text()));
    bar->insertWidget(PanelConnection + 1, ListenOnlyPanel);
}

void TMainForm::CreateErrorPanel()
{
    QStatusBar* bar = statusBar();
    ErrorPanel = new TStatusPanel(ScreenClock, bar);
    const QString sample = QStringLiteral("Fehler: 99999");
    ErrorPanel->setToolTip(QStringLiteral("Fehlerrahmen, die der Adapter gemeldet hat"));
    // Wide enough for five digits, and not below 80 pixels where the font is small.
    ErrorPanel->setFixedWidth(std::max(80, ErrorPanel->WidthFor(sample)));
    bar->insertWidget(PanelTxCount + 1, ErrorPanel);
}

void TMainForm::CreateLostPanel()
{
    QStatusBar* bar = statusBar();
    LostPanel = new TStatusPanel(ScreenClock, bar);
    LostPanel->setToolTip(QStringLiteral("Empfangene Nachrichten, die verloren gingen, weil das Programm nicht nachkam"));
    // Works on a copy of the palette and changes the text colour alone, so the panel keeps its
    // other colours.
    QPalette red = LostPanel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LostPanel->setPalette(red);
    LostPanel->setFixedWidth(std::max(80, LostPanel->WidthFor(QStringLiteral("Verloren: 99999"))));
    bar->insertWidget(PanelTxCount + 2, LostPanel);
    // Stays hidden until ShowLostCount finds a count above zero.
    LostPanel->hide();
}
