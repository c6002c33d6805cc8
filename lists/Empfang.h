#pragma once

#include "lists/CanLog.h"
#include "lists/EntryStore.h"
#include "lists/IdList.h"
#include "lists/ListChanges.h"
#include "lists/MessageGrid.h"
#include "ui/EmpfangPrototyp.h"

#include <QFont>

class QFrame;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTimer;

// A receive list: the received frames either once per identifier with their mean
// interval ("ID Liste") or every frame in order of arrival ("Protokoll").
class TEmpfangForm : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    enum Column { IdCol = 0, DlcCol = 1, FirstDataCol = 2, RemoteCol = 10, ZeitCol = 11, AsciiCol = 12 };

    explicit TEmpfangForm(TChildOwner& owner);

    QSize DesignedSize() const override { return QSize(651, 193); }
    QSize MinimumFormSize() const override { return QSize(476, 160); }

    void ReceiveMessage(const TCanMessage& message, bool& FreeIt) override;
    void DatenSpaltenAnpassen() override;
    void ASCIISpalteAnpassen();
    // Refreshes the grid every rxRefresh ms; no periodic refresh when it is 0 or less.
    void RefreshTimerEinstellen(int32_t rxRefresh);
    void ListeLeeren();

    TAnsicht Ansicht() const { return View; }
    size_t EntryCount() const { return View == TAnsicht::Protokoll ? Trace.Count() : Ids.Count(); }
    TCanMessage Entry(size_t index) const { return View == TAnsicht::Protokoll ? Trace[index] : Ids[index]; }
    // The text of a cell as it is painted; the remote column shows a picture instead.
    QString CellText(int col, int gridRow) const;

    QFrame* KopfPanel;
    QGroupBox* AnsichtGroup;
    QRadioButton* IDListRadio;
    QRadioButton* ProtokollRadio;
    QPushButton* ListeLeerenBtn;
    QPushButton* SpeichernBtn;
    TMessageGrid* NachrichtenGrid;
    QTimer* RefreshTimer;
    // Received frames wait for the owner's next screen beat to reach the grid.
    bool GridUpdatePending() const { return GridUpdateRequested; }

private:
    void CreateKopfPanel();
    void AnsichtClick(bool checked);
    void SpeichernBtnClick();
    void RefreshTimerTimer();
    void NachrichtenGridDrawCell(QPainter& painter, const TMessageGrid::TCell& cell);
    void ScheduleGridUpdate();
    void ScreenBeat();
    void RepaintFields(size_t entry, uint16_t fields);

    TAnsicht View = TAnsicht::IdListe;
    TIdList Ids;
    TEntryStore Trace;
    QFont AsciiFont;
    TListChanges Changes;   // of the entries, since the grid last showed them
    bool GridUpdateRequested = false;
};
