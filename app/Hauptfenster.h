#pragma once

#include "app/AdapterMenu.h"
#include "app/Connection.h"
#include "app/ReceivingWindows.h"
#include "app/WindowRegistry.h"
#include "bus/CanDriver.h"
#include "core/RefreshClock.h"
#include "core/Settings.h"
#include "core/ValueFormat.h"
#include "ui/ChildOwner.h"
#include "ui/ImageList.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMdiArea;
class QMenu;
class QToolButton;
class TChildForm;
class TEmpfangPrototypForm;
class TPrompts;
class TRecordingCommands;
class TRecordingOpen;
class TPlaybackBar;
class TBusLoadPanel;
class TStatusConnectionPanel;
class TStatusPanel;

// What the main window is built from; the program's entry and the tests fill it.
struct TMainFormContext {
    std::unique_ptr<TCanDriver> Driver;
    std::unique_ptr<TPrompts> Prompts;
    QString SettingsPath;       // the settings file
    QString SettingsReadPath;   // read instead until the settings file is written; empty: none
    QString ProgramDir;     // where "readme.txt" lies
    const TMonotonicClock* ScreenTime = &TMonotonicClock::System();   // what the screen beat counts by
    const TMonotonicClock* ReplayTime = &TMonotonicClock::System();   // what a replay paces itself by
};

class TMainForm : public QMainWindow, public TChildOwner {
    Q_OBJECT
public:
    explicit TMainForm(TMainFormContext context);
    ~TMainForm() override;

    // What child windows see (TChildOwner).
    TChildForm* OpenChildWindow(const QString& className) override;
    QAction* AddWindowMenuItem(TChildForm* window) override;
    void ChildWindowClosing(TChildForm* window) override;
    void ProtokollAddLine(const QString& text) override;
    void ShowListenOnlyRefusal() override;
    void ChildStatusChanged(TChildForm* window) override;
    const TDisplaySettings& Display() const override { return DisplaySettings; }
    const TSettings& Settings() const override { return ProgramSettings; }
    TPrompts& Prompts() const override { return *PromptsImpl; }
    const TSignalDatabase& SignalDatabase() const override { return Databases; }
    const TImageList& ToolImageList() const override { return ToolImages; }
    const TImageList& ButtonImages() const override { return ButtonGlyphs; }
    const TImageList& CheckerImages() const override { return CheckerPictures; }
    const TImageList& USBImages() const override { return UsbPictures; }
    TRefreshClock& RefreshClock() override { return ScreenClock; }

    TSettings& Settings() { return ProgramSettings; }
    TCanDriver& Driver() const override { return *CanDriver; }
    const TWindowRegistry& Registry() const { return WindowRegistry; }

    void RefreshMessageWindows();
    // Adds DBC files in order; a file that cannot be read is named in an error box and
    // leaves the others loaded. Every window hears of the change.
    void LoadDatabases(const QStringList& paths);
    void RemoveDatabases();
    void CountTransmitted() override;

    // Child windows front to back.
    QList<TChildForm*> ChildWindows() const;
    QMdiArea* MdiArea() const { return Mdi; }

    const TConnection& Connection() const { return CanConnection; }
    // Frames received, and frames the adapter took for sending; 64 bits never run over.
    uint64_t RxCount = 0;
    uint64_t TxCount = 0;
    uint64_t ErrorCount = 0;   // error frames, not in RxCount
    uint64_t LostCount = 0;    // frames received that the window did not take in time
    QPointer<TChildForm> LogWindow;   // the open log window; set and cleared by the main window only

    // Actions, shared by menu and tool bar.
    QAction* actVerbinden;
    QAction* actAufzeichnungOeffnen;
    QAction* actAufzeichnungAbspielen;
    QAction* actAufzeichnen;
    QAction* actInstrumentOeffnen;
    QAction* actDatenbankLaden;
    QAction* actDatenbankenEntfernen;
    QAction* actEinstellungen;
    QAction* actBeenden;
    QAction* actDezID;
    QAction* actHexID;
    QAction* actDezDaten;
    QAction* actHexDaten;
    QAction* actBinDaten;
    QAction* actSendeFenster;
    QAction* actEmpfangsFenster;
    QAction* actAnalogInstrumentFenster;
    QAction* actOszillogrammFenster;
    QAction* actWertAnzeigeFenster;
    QAction* actBitIndikatorFenster;
    QAction* actSignalverlaufFenster;
    QAction* actProtokoll;
    QAction* actStandardID;
    QAction* actErweiterteID;
    QAction* actZaehlerReset;
    QAction* actNextMDI;
    QAction* actPrevMDI;
    QAction* actInfo;
    QAction* CanResetMnu;
    QAction* actFehlerSimulieren;   // shown while the simulator is connected
    TAdapterMenu* DongleListPopup;
    QMenu* FensterMnu;
    QToolButton* VerindenToolBtn;
    TStatusPanel* StatusPanels[PanelCount] = {};
    TStatusPanel* ErrorPanel = nullptr;   // "Fehler: n", after "TxMsg"
    TStatusPanel* LostPanel = nullptr;    // "Verloren: n" in red after it, shown only when frames were lost
    TStatusPanel* ListenOnlyPanel = nullptr;   // "Lauschmodus" after the bit rate, while set
    TStatusPanel* ChildStatusPanel = nullptr;  // the active window's StatusText(), at the right end, while it has one

    void UpdateIdModeActions();
    void UpdateStatusTexts();

    // Connects, or says why not: an error box, or the adapter list to choose from.
    void Connect();
    bool Recording() const;
    TRecordingOpen& OpenedRecording() const { return *RecordingOpen; }
    TPlaybackBar& Playback() const { return *PlaybackBar; }
    // The bytes the open windows keep of each frame they are given.
    int64_t BytesPerFrame() const;
    void ResetController();
    void DongleListPopupPopup();

    void CanDriverCanRxDEvent(int index, const TCanMsg* frames, int count);
    void CanDriverCanStatusEvent(int index, uint32_t deviceStatus);
    void CanDriverCanLostEvent(int index, uint64_t count);

protected:
    // The first show restores the child windows of the settings file; closing writes it.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The tool bar's pictures in ToolImages.
    enum TToolPicture { ToolConnect, ToolDisconnect, ToolSettings, ToolOpen, ToolReceive, ToolGauge,
                        ToolOscillogram, ToolBits, ToolValue, ToolSend, ToolRecord };
    static constexpr int MinimumWidth = 740;
    static constexpr QLatin1StringView RxCountText{"RxMsg: "};
    static constexpr QLatin1StringView TxCountText{"TxMsg: "};
    static constexpr QLatin1StringView ErrorCountText{"Fehler: "};
    static constexpr QLatin1StringView LostCountText{"Verloren: "};
    static constexpr QStringView ListenOnlySwitchText{u"Umschalten unter Datei › Einstellungen (F12), solange nicht verbunden."};
    static constexpr int StatusMessageMs = 8000;

    // Actions, menus, tool bar and status bar (HauptfensterMenus.cpp).
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateErrorPanel();
    void CreateLostPanel();
    void ShowLostCount();
    void CreateListenOnlyPanel();
    void CreateChildStatusPanel();
    void ShowChildStatus(const TChildForm* window);
    // The "Lauschmodus" panel shows while the setting is on; in normal mode the bar is as before.
    void ShowListenOnly();
    void ResetCounters();
    void RegisterWindowClasses();
    QAction* MakeAction(const QString& caption, const QKeySequence& shortcut = {});
    // Opens (or brings forward) a window of the class; `opened` runs on the window afterwards.
    QAction* MakeWindowAction(const QString& caption, const QKeySequence& shortcut, const QIcon& icon,
                              const QString& className, std::function<void(TChildForm*)> opened = {});
    // Changes the display settings and refreshes the message windows.
    QAction* MakeDisplayAction(const QString& caption, std::function<void(TDisplaySettings&)> apply);
    void actVerbindenExecute();
    void actInstrumentOeffnenExecute();
    void actInfoExecute();
    void actDatenbankLadenExecute();
    // Adds the files in order and answers the log lines; the texts of the files that could
    // not be read also go to `failures` where that is given.
    QStringList AddDatabaseFiles(const QStringList& paths, QStringList* failures = nullptr);
    // Tells every window, and the menu, that the loaded databases changed.
    void DatabasesChanged();
    void ReadSettingsFile();
    bool WriteSettingsFile(QString& errorText);
    void actEinstellungenExecute();
    void ShowConnection();
    void RepaintStatusBar();

    TDisplaySettings DisplaySettings;
    TSettings ProgramSettings;
    TRefreshClock ScreenClock;
    std::unique_ptr<TPrompts> PromptsImpl;
    TSignalDatabase Databases;
    // What the settings file keeps: the loaded files, and those a start could not read, so
    // that a file on a drive not mounted today is not forgotten.
    QStringList KeptDatabasePaths;
    std::unique_ptr<TCanDriver> CanDriver;
    TConnection CanConnection;
    QString SettingsPath;
    QString SettingsReadPath;
    QString ProgramDir;
    TWindowRegistry WindowRegistry;
    TImageList ToolImages;
    TImageList ButtonGlyphs;
    TImageList CheckerPictures;
    TImageList UsbPictures;
    QMdiArea* Mdi;
    TReceivingWindows Receivers;
    TStatusConnectionPanel* ConnectionPanel = nullptr;
    TBusLoadPanel* BusLoadPanel = nullptr;
    std::unique_ptr<TRecordingCommands> Recordings;
    std::unique_ptr<TRecordingOpen> RecordingOpen;
    TPlaybackBar* PlaybackBar = nullptr;
    bool ChildWindowsRestored = false;
};
