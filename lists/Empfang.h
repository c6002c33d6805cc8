#pragma once

#include "lists/CanLog.h"
#include "lists/ChangeHighlight.h"
#include "lists/EntryStore.h"
#include "lists/FrameFilter.h"
#include "lists/IdList.h"
#include "lists/ListChanges.h"
#include "lists/MessageGrid.h"
#include "lists/MessageWatch.h"
#include "lists/ShownEntries.h"
#include "lists/SignalRows.h"
#include "lists/TraceSearch.h"
#include "lists/TraceTimes.h"
#include "ui/EmpfangPrototyp.h"

#include <QFont>
#include <functional>
#include <limits>
#include <optional>

class QAction;
class QFrame;
class QGroupBox;
class QLineEdit;
class QMimeData;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

// A receive list: the received frames either once per identifier with their mean
// interval ("ID Liste") or every frame in order of arrival ("Protokoll"); while a DBC
// database is loaded also the decoded signals of the ID list ("Signale"), the message
// names beside the identifiers, and the messages that stopped arriving greyed. A filter
// decides which frames the list takes in and which of those it holds it shows. "Zeiten"
// adds timing columns: the spread of the intervals per identifier, or for each frame of
// the trace the time since its identifier's previous frame and the wall-clock time. The
// ID list can highlight the data bytes that changed, or in binary the bits, fading out.
// In "Protokoll" frames can be searched for and a time jumped to; the status bar tells the
// rows, the current frame's time and the time between the first and last row selected.
class TEmpfangForm : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    // The columns of "ID Liste" and "Protokoll" as they stand without a database; with
    // one, "Nachricht" (NameCol) follows the identifier and GridCol() tells the place.
    // The timing columns from TimingCol on follow "Zeitst." while "Zeiten" is checked:
    // in "ID Liste" the last, shortest and longest interval and the jitter, in
    // "Protokoll" the interval to the identifier's previous frame and the wall-clock time.
    // An int underneath, so that TimingCol + i is a value of the type.
    enum Column : int { IdCol = 0, DlcCol = 1, FirstDataCol = 2, RemoteCol = 10, ZeitCol = 11, AsciiCol = 12, NameCol = 13,
                  TimingCol = 14 };
    enum SignalColumn { SignalIdCol = 0, SignalMessageCol = 1, SignalNameCol = 2, SignalValueCol = 3, SignalRawCol = 4 };

    explicit TEmpfangForm(TChildOwner& owner);

    QSize DesignedSize() const override { return QSize(651, 193); }
    QSize MinimumFormSize() const override { return QSize(476, 160); }

    void ReceiveMessage(const TCanMessage& message, bool& FreeIt) override;
    // "Protokoll" keeps error frames as marked rows with their German name; "ID Liste" none.
    void ReceiveErrorFrame(const TCanMessage& message, bool& FreeIt) override;
    void DatenSpaltenAnpassen() override;
    void ASCIISpalteAnpassen();
    // Refreshes the grid every rxRefresh ms; no periodic refresh when it is 0 or less.
    void RefreshTimerEinstellen(int32_t rxRefresh);
    void ListeLeeren();
    void SignalDatabaseChanged() override;
    // The view other than "ID Liste", the filter text, written only while a filter is set,
    // the timing columns and the change highlight, each only while shown.
    void SaveState(QStringList& state) override;
    void LoadState(const QStringList& state) override;
    // Where a column of "ID Liste" and "Protokoll" stands in the grid.
    int GridCol(Column column) const;

    TAnsicht Ansicht() const { return View; }
    // The entries the filter shows, in the rows of the grid below its header.
    size_t EntryCount() const { return Shown.Count(StoredCount()); }
    TCanMessage Entry(size_t row) const { return Stored(Shown.Entry(row)); }
    // The text of a cell as it is painted; the remote column shows a picture instead.
    QString CellText(int col, int gridRow) const;
    // The "Signale" view's rows.
    const TSignalRows& SignalRows() const { return Signals; }
    // The signal of a "Signale" row, dragged into a graph; null for another row or view.
    QMimeData* SignalDragData(int gridRow) const;
    // The message of the ID list's shown entry stopped arriving (greyed, with a tool tip).
    bool Silent(size_t row) const { return Watch.Silent(Shown.Entry(row)); }
    // The filter in force: the field's text as last confirmed (Enter, leaving the field, a
    // pause of FilterTimer's interval in typing, or an empty field) while it was good.
    const TFrameFilter& Filter() const { return FrameFilter; }
    // Brings the field's text into force now, where it is good and new.
    void ApplyFilterText();
    // The rows; in "Protokoll" also the current row's time and the span of the selection.
    QString StatusText() const override;

    QFrame* KopfPanel;
    QGroupBox* AnsichtGroup;
    QRadioButton* IDListRadio;
    QRadioButton* ProtokollRadio;
    QRadioButton* SignaleRadio;   // shown while a database is loaded
    QPushButton* ListeLeerenBtn;
    QPushButton* SpeichernBtn;
    QLineEdit* FilterEdit;
    QToolButton* OptionenBtn;
    QMenu* OptionenMenu;
    QAction* actZeiten;
    QAction* actHervorheben;   // changed data bytes of the ID list highlighted, fading
    QAction* actJeBit;         // in binary per bit
    // "Protokoll" only; in the grid's context menu, the keys work anywhere in the window.
    QAction* actSuchen;              // Ctrl+F
    QAction* actWeitersuchen;        // Ctrl+G
    QAction* actRueckwaertsSuchen;   // Shift+Ctrl+G
    QAction* actGeheZuZeit;          // Ctrl+T
    TMessageGrid* NachrichtenGrid;
    QTimer* RefreshTimer;
    QTimer* SilenceTimer;   // brings the beat at which the next message falls silent
    QTimer* FadeTimer;      // brings the beat of the next step of a fading change
    QTimer* FilterTimer;    // runs from the last change of a good filter text to its use
    // Received frames wait for the owner's next screen beat to reach the grid.
    bool GridUpdatePending() const { return GridUpdateRequested; }
    // Anchors the trace's time stamps to the wall clock, in milliseconds since the epoch.
    std::function<int64_t()> WallClockMs;

private:
    // The grid's height in pixels must stay within an int; entries beyond are kept and
    // saved but not shown.
    static constexpr size_t MaxShownEntries = std::numeric_limits<int>::max() / TMessageGrid::DefaultRowHeight - 2;

    void CreateSearchActions();
    void EnableSearch();
    void SuchenExecute();
    void FindNext(bool forward);
    void GeheZuZeitExecute();
    void GoToRow(size_t row);
    void StatusMayHaveChanged();
    QString StatusTextOfTrace() const;
    // The "Zeiten" option explained, in its menu entry and the timing columns' header.
    static const QString TimingHint;
    void CreateKopfPanel();
    int64_t DatedMs(const TCanMessage& message) const;
    void AppendToTrace(const TCanMessage& message, bool& FreeIt);
    // The entry a "Protokoll" row shows is an error frame.
    bool ErrorRow(int gridRow) const;
    QString ErrorRowText(int col, const TCanMessage& entry) const;
    void DrawErrorRow(QPainter& painter, const TMessageGrid::TCell& cell);
    void AnsichtClick(bool checked);
    void FilterTextChanged(const QString& text);
    void ZeitenToggled(bool shown);
    void ChangesToggled(bool shown);
    void ChangeBitsToggled(bool perBit);
    bool ChangeBitsShown() const;
    void FadeChanges();
    void DrawChange(QPainter& painter, const TMessageGrid::TCell& cell, int byte, const QString& text) const;
    int TimingColumnCount() const;
    QString TimingHeader(Column col) const;
    QString TimingText(Column col, size_t row) const;
    void ShowEntriesAnew();
    size_t StoredCount() const { return View == TAnsicht::Protokoll ? Trace.Count() : Ids.Count(); }
    TCanMessage Stored(size_t entry) const { return View == TAnsicht::Protokoll ? Trace[entry] : Ids[entry]; }
    void SpeichernBtnClick();
    void RefreshTimerTimer();
    void NachrichtenGridDrawCell(QPainter& painter, const TMessageGrid::TCell& cell);
    void ScheduleGridUpdate();
    void ScreenBeat();
    void RepaintFields(size_t shownRow, uint16_t fields);
    void RepaintDataCells(int gridRow, uint8_t bytes);
    void RepaintEntry(size_t entry);
    void ShowSignals();
    void WatchSilence();
    void LayoutColumns();
    Column LogicalCol(int gridCol) const;
    QString SignalCellText(int col, int gridRow) const;
    QString MessageName(size_t row) const;
    QString CellToolTip(int col, int gridRow) const;
    bool GreyedRow(int gridRow) const;
    // The entry of the ID list a grid row shows, if any.
    std::optional<size_t> RowEntry(int gridRow) const;

    TAnsicht View = TAnsicht::IdListe;
    TIdList Ids;
    TEntryStore Trace;
    TMessageWatch Watch;     // beside Ids, entry for entry
    TSignalRows Signals;
    TFrameFilter FrameFilter;
    QString FilterText;      // of FrameFilter
    TShownEntries Shown;     // of Trace or Ids, whichever the view holds
    bool NameColumnShown = false;
    bool TimingShown = false;
    TTraceIntervals TraceIntervals;   // beside Trace while the timing columns are shown
    TWallTime TraceWallTime;
    bool ChangesShown = false;
    bool ChangeBits = false;       // per bit where the data show in binary
    TChangeHighlight Highlight;    // beside Ids while ChangesShown
    QFont AsciiFont;
    TListChanges Changes;   // of the entries, since the grid last showed them
    bool GridUpdateRequested = false;
    std::optional<TTraceSearch> Search;   // of the last "Suchen...", for the next and previous match
    QString SearchNote;                   // what the last search found not, until the current row moves
    QString ShownStatus;                  // as the owner was last told
};
