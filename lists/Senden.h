#pragma once

#include "core/MonotonicClock.h"
#include "lists/CyclicSender.h"
#include "lists/MessageGrid.h"
#include "lists/SendList.h"
#include "ui/ChildForm.h"

#include <memory>
#include <vector>

class QCheckBox;
class QKeyEvent;
class QMouseEvent;
class QPushButton;

// The send list: frames composed in a grid, sent by a click on their "Senden" cell or
// cyclically while their "Auto" switch and "General Auto Aktiv" are on. At most one exists.
// The cyclic rows run on the sending side (TCyclicSender), which the window hands every
// change of its rows; what was sent comes back to the window, which counts and logs it.
class TSendenForm : public TChildForm {
    Q_OBJECT
public:
    enum Column { ColId = 0, ColDlc = 1, ColD0 = 2, ColD7 = 9, ColRem = 10, ColAuto = 11, ColInterval = 12,
                  ColSenden = 13, ColumnCount = 14 };

    explicit TSendenForm(TChildOwner& owner);
    ~TSendenForm() override;

    QSize DesignedSize() const override;
    QSize MinimumFormSize() const override { return QSize(570, 160); }
    void DatenSpaltenAnpassen() override;
    // The rows come back after a restart with their "Auto" switches; "General Auto Aktiv"
    // does not, so nothing goes out by itself at start.
    void SaveLayout(QStringList& lines) const override;
    void LoadLayout(const QStringList& lines) override;

    void HinzufuegenBtnClick();
    void EntfernenBtnClick();
    void ListeLeeren();
    void LadenBtnClick();
    void SpeichernBtnClick();
    void NachrichtSenden(std::size_t index);
    // Sends what is due by the clock's time, here and now, and takes what the sending side did.
    void AutoSendenTick();
    // The clock the cyclic transmission goes by; tests drive their own, and step the rows
    // themselves (AutoSendenTick) unless the sending thread is to tick by it too, which it
    // then reads until the window has gone.
    void SetClock(const TMonotonicClock& clock, bool sendingThreadTicks = false);

    const std::vector<TSendRow>& Rows() const { return SendRows; }
    // Rows changed through this reach the sending side with the next change of the window.
    std::vector<TSendRow>& Rows() { return SendRows; }
    int PressedRow() const { return Pressed; }
    // Frames the adapter refused since it last took one.
    uint64_t Refused() const { return Refusals.AdapterRefusals(); }

    QPushButton* HinzufuegenBtn;
    QPushButton* EntfernenBtn;
    QPushButton* ListeLeerenBtn;
    QPushButton* LadenBtn;
    QPushButton* SpeichernBtn;
    QCheckBox* GeneralChecker;
    TMessageGrid* NachrichtenGrid;

protected:
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* CreateKopfPanel();
    QWidget* KopfPanel;
    TSendRow* RowAt(int gridRow);   // null for the blank row of an empty list
    void ShowRowCount();
    // Runs `change` on the rows and hands them to the sending side, in one step with taking
    // what it did with them as they were.
    void ChangeRows(const std::function<void()>& change);
    void HandOver(const TCyclicSender::TLock& lock);
    void TakeAnswers(const TCyclicSender::TLock& lock);
    void Answer(const TCyclicSender::TAnswer& answer);
    // Logs the answer to a frame, counts it when the adapter took it.
    void Sent(const TCyclicSender::TAnswer& answer);
    // Nothing more is sent; what was sent is counted and logged.
    void StopSending();
    void ClearRows();
    // Logs that a running row stopped, and forgets what it sent.
    void CyclicStopped(std::size_t index);
    // Rows first..last-1 go away: those running say that they stop.
    void StopRunningRows(std::size_t first, std::size_t last);

    void NachrichtenGridDrawCell(QPainter& painter, const TMessageGrid::TCell& cell);
    void DrawSendButton(QPainter& painter, const TMessageGrid::TCell& cell) const;
    QString NachrichtenGridGetEditText(int col, int gridRow);
    void NachrichtenGridSetEditText(int col, int gridRow, const QString& text);
    QString NachrichtenGridCheckEditText(int col, int gridRow, const QString& text);
    bool NachrichtenGridKeyPress(const QKeyEvent& event);
    void NachrichtenGridMouseDown(const QMouseEvent& event);
    void NachrichtenGridMouseUp(const QMouseEvent& event);
    void SwitchCell(int col, int gridRow);

    std::vector<TSendRow> SendRows;
    int Pressed = 0;   // grid row whose "Senden" cell is held down, 0 for none
    TRefusalLog Refusals;
    const TMonotonicClock* Clock = &TMonotonicClock::System();
    bool SendingThreadTicks = true;
    std::vector<TCyclicSender::TAnswer> Answers;   // being taken; kept for its room
    TCyclicSender Sender;                          // wakes this window until it has stopped
};
