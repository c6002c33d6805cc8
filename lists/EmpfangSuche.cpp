#include "lists/Empfang.h"

#include "core/RefreshClock.h"
#include "lists/SuchenDialog.h"
#include "ui/ChildOwner.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <climits>

// Finding frames in "Protokoll", jumping to a time, and what the status bar tells of the list.

namespace {

QLocale StatusLocale()
{
    QLocale locale(QLocale::German);
    return locale;
}

// "12345,678 ms": as the "Zeitst." column counts, without digit groups so it reads the same.
QString MsText(int64_t us)
{
    QLocale locale = StatusLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(double(us) / 1000.0, 'f', 3) + QStringLiteral(" ms");
}

} // namespace

void TEmpfangForm::CreateSearchActions()
{
    const auto make = [this](const QString& caption, const QKeySequence& keys, auto handler) {
        auto* action = new QAction(caption, this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
        NachrichtenGrid->addAction(action);
        return action;
    };
    actSuchen = make(QStringLiteral("Suchen..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { SuchenExecute(); });
    actWeitersuchen = make(QStringLiteral("Weitersuchen"), QKeySequence(Qt::CTRL | Qt::Key_G), [this] { FindNext(true); });
    actRueckwaertsSuchen = make(QStringLiteral("Rückwärts suchen"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_G),
                                [this] { FindNext(false); });
    actGeheZuZeit = make(QStringLiteral("Gehe zu Zeit..."), QKeySequence(Qt::CTRL | Qt::Key_T), [this] { GeheZuZeitExecute(); });
    NachrichtenGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    EnableSearch();

    const QItemSelectionModel* selection = NachrichtenGrid->selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this, &TEmpfangForm::StatusMayHaveChanged);
    connect(NachrichtenGrid->model(), &QAbstractItemModel::rowsRemoved, this, &TEmpfangForm::StatusMayHaveChanged);
    connect(selection, &QItemSelectionModel::currentChanged, this, [this] {
        SearchNote.clear();
        StatusMayHaveChanged();
    });
    // After the beat brought new rows onto the grid (ScreenBeat is connected first).
    connect(&Owner().RefreshClock(), &TRefreshClock::Tick, this, &TEmpfangForm::StatusMayHaveChanged);
}

void TEmpfangForm::EnableSearch()
{
    for (QAction* action : {actSuchen, actWeitersuchen, actRueckwaertsSuchen, actGeheZuZeit})
        action->setEnabled(View == TAnsicht::Protokoll);
    SearchNote.clear();
    StatusMayHaveChanged();
}

void TEmpfangForm::SuchenExecute()
{
    if (View != TAnsicht::Protokoll)
        return;
    TSuchenDialog dialog(this, !Owner().SignalDatabase().IsEmpty());
    if (Search) {
        dialog.SuchEdit->setText(Search->Text());
        dialog.NamesRadio->setChecked(Search->Kind() == TTraceSearch::TKind::Names && dialog.NamesRadio->isEnabled());
    }
    if (Owner().Prompts().RunModal(dialog) != QDialog::Accepted)
        return;
    QString error;
    std::optional<TTraceSearch> search = TTraceSearch::Parse(
        dialog.NamesRadio->isChecked() ? TTraceSearch::TKind::Names : TTraceSearch::TKind::Frames, dialog.SuchEdit->text(),
        Owner().SignalDatabase(), &error);
    if (!search) {
        Owner().Prompts().ErrorBox(this, error);
        return;
    }
    Search = std::move(search);
    FindNext(true);
}

// From the current row on, going on at the other end; without a current row from the first
// (backwards: the last).
void TEmpfangForm::FindNext(bool forward)
{
    if (View != TAnsicht::Protokoll)
        return;
    if (!Search) {
        SuchenExecute();
        return;
    }
    RefreshTimerTimer();   // the grid has every row the search may find
    const size_t rows = EntryCount();
    const QModelIndex current = NachrichtenGrid->currentIndex();
    const size_t from = current.isValid() ? size_t(current.row()) : forward ? rows - 1 : 0;
    const std::optional<size_t> row = Search->FindRow(Trace, Shown, from, forward);
    if (!row) {
        SearchNote = QStringLiteral("„%1“ nicht gefunden").arg(Search->Text());
        StatusMayHaveChanged();
        return;
    }
    GoToRow(*row);
}

void TEmpfangForm::GeheZuZeitExecute()
{
    if (View != TAnsicht::Protokoll)
        return;
    TZeitDialog dialog(this);
    if (Owner().Prompts().RunModal(dialog) != QDialog::Accepted)
        return;
    QString error;
    const std::optional<int64_t> timeUs = ParseTraceTime(dialog.ZeitEdit->text(), &error);
    if (!timeUs) {
        Owner().Prompts().ErrorBox(this, error);
        return;
    }
    RefreshTimerTimer();
    const std::optional<size_t> row = FirstRowAtOrAfter(Trace, Shown, *timeUs);
    if (!row) {
        SearchNote = QStringLiteral("Keine Nachricht ab %1").arg(MsText(*timeUs));
        StatusMayHaveChanged();
        return;
    }
    GoToRow(*row);
}

// The row becomes the current one, selected, in the middle of the grid; the trace stops
// following its end.
void TEmpfangForm::GoToRow(size_t row)
{
    if (row >= MaxShownEntries)
        return;
    // Selected alone: Shift held for the previous match would stretch the selection to it.
    const QModelIndex index = NachrichtenGrid->model()->index(int(row), NachrichtenGrid->CurrentCol());
    NachrichtenGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    NachrichtenGrid->scrollTo(index, QAbstractItemView::PositionAtCenter);
    NachrichtenGrid->setFocus();
}

void TEmpfangForm::StatusMayHaveChanged()
{
    const QString text = StatusText();
    if (text == ShownStatus)
        return;
    ShownStatus = text;
    Owner().ChildStatusChanged(this);
}

QString TEmpfangForm::StatusText() const
{
    const size_t rows = View == TAnsicht::Signale ? Signals.Count() : EntryCount();
    const QString count = StatusLocale().toString(qulonglong(rows)) + (rows == 1 ? QStringLiteral(" Zeile") : QStringLiteral(" Zeilen"));
    return View == TAnsicht::Protokoll ? count + StatusTextOfTrace() : count;
}

// The current row's time as "Zeitst." counts it, the whole time between the first and the
// last row selected, and what a search found not.
QString TEmpfangForm::StatusTextOfTrace() const
{
    QString text;
    const QLocale locale = StatusLocale();
    const size_t rows = std::min(EntryCount(), MaxShownEntries);
    const QModelIndex current = NachrichtenGrid->currentIndex();
    if (current.isValid() && size_t(current.row()) < rows)
        text += QStringLiteral(" | Zeile %1: %2")
                    .arg(locale.toString(current.row() + 1), MsText(TraceTimeUs(Entry(size_t(current.row())))));
    int first = INT_MAX;
    int last = -1;
    for (const QItemSelectionRange& range : NachrichtenGrid->selectionModel()->selection()) {
        first = std::min(first, range.top());
        last = std::max(last, range.bottom());
    }
    if (first < last && size_t(last) < rows)
        text += QStringLiteral(" | Zeile %1 bis %2: %3 Abstand")
                    .arg(locale.toString(first + 1), locale.toString(last + 1),
                         MsText(Entry(size_t(last)).TimeUs - Entry(size_t(first)).TimeUs));
    if (!SearchNote.isEmpty())
        text += QStringLiteral(" | ") + SearchNote;
    return text;
}
