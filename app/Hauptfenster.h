#pragma once

#include "app/ImageList.h"
#include "app/Settings.h"
#include "app/WindowRegistry.h"
#include "core/CanDriver.h"
#include "core/CanRecorder.h"
#include "core/ValueFormat.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLineEdit;
class QMdiArea;
class QMenu;
class QToolButton;
class TChildForm;
class TEmpfangPrototypForm;
class TPrompts;
class TStatusConnectionPanel;
class TStatusPanel;

// What the main window is built from; the program's entry and the tests fill it.
struct TMainFormContext {
    std::unique_ptr<TCanDriver> Driver;
    std::unique_ptr<TPrompts> Prompts;
    QString SettingsPath;   // the settings file
    QString ProgramDir;     // where "readme.txt" lies
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TMainFormContext context);
    ~TMainForm() override;

    // Shared with child windows.
    const TDisplaySettings& Display() const { return DisplaySettings; }
    TSettings& Settings() { return ProgramSettings; }
    TPrompts& Prompts() const { return *PromptsImpl; }
    TCanDriver& Driver() const { return *CanDriver; }
    const TWindowRegistry& Registry() const { return WindowRegistry; }
    const TImageList& ToolImageList() const { return ToolImages; }
    const TImageList& ButtonImages() const { return ButtonGlyphs; }
    const TImageList& CheckerImages() const { return CheckerPictures; }
    const TImageList& USBImages() const { return UsbPictures; }
    QString LastReceiveLogFile;   // shared by all receive lists, not stored
    QString LastSendListFile;
    QString LastRecordingFile;    // recorded or replayed, not stored

    QString FormatId(uint32_t id) const { return ::FormatId(id, DisplaySettings); }
    QString FormatDataByte(uint8_t value) const { return ::FormatDataByte(value, DisplaySettings.DataRadix); }
    // Identifier edit boxes keep the identifier's value in their "Tag" property.
    static uint32_t ControlTag(const QWidget* control);
    void ShowIdInControl(QLineEdit* control) const;
    static void ParseControlTag(QLineEdit* control, uint32_t limit);

    TChildForm* OpenChildWindow(const QString& className);
    QAction* AddWindowMenuItem(TChildForm* window);
    void RemoveWindowMenuItem(QAction* item);
    void RefreshMessageWindows();
    void ProtokollAddLine(const QString& text);
    void CountTransmitted();

    // Child windows front to back.
    QList<TChildForm*> ChildWindows() const;
    QMdiArea* MdiArea() const { return Mdi; }

    // Connection state.
    bool Connected = false;
    int32_t RxCount = 0;
    int32_t TxCount = 0;
    uint8_t DriverStatus = 0;
    uint8_t ControllerStatus = 0;
    int ConnectionImage = 0;
    QPointer<TChildForm> LogWindow;

    // Actions, shared by menu and tool bar.
    QAction* actVerbinden;
    QAction* actAufzeichnungAbspielen;
    QAction* actAufzeichnen;
    QAction* actInstrumentOeffnen;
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
    QAction* actProtokoll;
    QAction* actStandardID;
    QAction* actErweiterteID;
    QAction* actZaehlerReset;
    QAction* actNextMDI;
    QAction* actPrevMDI;
    QAction* actInfo;
    QAction* CanResetMnu;
    QMenu* DongleListPopup;
    QMenu* FensterMnu;
    QToolButton* VerindenToolBtn;
    TStatusPanel* StatusPanels[5] = {};

    void UpdateIdModeActions();
    void UpdateStatusTexts();

    void Connect();
    void ReplayRecording();
    void StopRecording();
    bool Recording() const { return Recorder.IsRecording(); }
    void Disconnect();
    void CloseDevice();
    void ResetController();
    void DongleListPopupPopup();
    void OnPopupMenuItemClick(int devicePosition);

    void CanDriverCanRxDEvent(int index, const TCanMsg* frames, int count);
    void CanDriverCanStatusEvent(int index, uint32_t deviceStatus);

protected:
    // The first show restores the child windows of the settings file; closing writes it.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void RegisterWindowClasses();
    QAction* MakeAction(const QString& caption, const QKeySequence& shortcut = {});
    // Opens (or brings forward) a window of the class; `opened` runs on the window afterwards.
    QAction* MakeWindowAction(const QString& caption, const QKeySequence& shortcut, const QIcon& icon,
                              const QString& className, std::function<void(TChildForm*)> opened = {});
    // Changes the display settings and refreshes the message windows.
    QAction* MakeDisplayAction(const QString& caption, std::function<void(TDisplaySettings&)> apply);
    void actVerbindenExecute();
    void actAufzeichnenExecute();
    void RecordingFailed(const QString& errorText);
    void StartController();
    void actInfoExecute();
    void ReadSettingsFile();
    bool WriteSettingsFile();
    void actEinstellungenExecute();
    void SetConnectedLook(bool connected);
    void RepaintStatusBar();

    TDisplaySettings DisplaySettings;
    TSettings ProgramSettings;
    std::unique_ptr<TPrompts> PromptsImpl;
    std::unique_ptr<TCanDriver> CanDriver;
    QString SettingsPath;
    QString ProgramDir;
    TWindowRegistry WindowRegistry;
    TImageList ToolImages;
    TImageList ButtonGlyphs;
    TImageList CheckerPictures;
    TImageList UsbPictures;
    QMdiArea* Mdi;
    TStatusConnectionPanel* ConnectionPanel = nullptr;
    TCanRecorder Recorder;
    bool ChildWindowsRestored = false;
};
