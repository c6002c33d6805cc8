/*
 * Builds a two-level tree of messages and their signals, filters it by text and hands out a signal
 * row as drag data. Fill stores the plain names under the two roles on signal rows only; the
 * lookup and the drag read them back rather than the label, which may carry a unit. The filter
 * text outlives a refill.
 */
#include "instruments/graphs/SignalTree.h"

#include "core/ValueFormat.h"
#include "databases/SignalDatabase.h"
#include "ui/SignalDrag.h"

#include <QMimeData>

TSignalTree::TSignalTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
}

void TSignalTree::Fill(const TSignalDatabase& database, const TDisplaySettings& display)
{
    clear();
    for (const TDbcMessage* message : database.Messages()) {
        if (message->Signals.isEmpty())
            continue;
        auto* messageItem = new QTreeWidgetItem(this, {message->Name + QStringLiteral(" (") + FormatId(message->Id, display, message->Extended) + QLatin1Char(')')});
        // Neither selectable nor draggable: only signal rows carry a name to drag.
        messageItem->setFlags(Qt::ItemIsEnabled);
        for (const TDbcSignal& signal : message->Signals) {
            auto* item = new QTreeWidgetItem(messageItem, {signal.Unit.isEmpty() ? signal.Name : signal.Name + QStringLiteral(" [") + signal.Unit + QLatin1Char(']')});
            item->setData(0, MessageRole, message->Name);
            item->setData(0, SignalRole, signal.Name);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            if (!signal.Comment.isEmpty())
                item->setToolTip(0, signal.Comment);
        }
    }
    // The new rows start out visible, so the kept filter is applied again.
    SetFilter(Filter);
}

void TSignalTree::SetFilter(const QString& text)
{
    Filter = text.trimmed();
    for (int m = 0; m < topLevelItemCount(); ++m) {
        QTreeWidgetItem* messageItem = topLevelItem(m);
        // An empty filter is contained in every text, so it shows every row. The label includes
        // the ID as displayed, so typing an ID finds its message with all its signals.
        const bool messageMatches = messageItem->text(0).contains(Filter, Qt::CaseInsensitive);
        bool any = false;
        for (int s = 0; s < messageItem->childCount(); ++s) {
            QTreeWidgetItem* item = messageItem->child(s);
            const bool shown = messageMatches || item->data(0, SignalRole).toString().contains(Filter, Qt::CaseInsensitive);
            item->setHidden(!shown);
            any = any || shown;
        }
        messageItem->setHidden(!any);
        // Opens the hits of a search; an empty filter folds all messages up again.
        messageItem->setExpanded(!Filter.isEmpty() && any);
    }
}

QTreeWidgetItem* TSignalTree::FindSignal(const QString& message, const QString& signal) const
{
    for (int m = 0; m < topLevelItemCount(); ++m)
        for (int s = 0; s < topLevelItem(m)->childCount(); ++s) {
            QTreeWidgetItem* item = topLevelItem(m)->child(s);
            if (item->data(0, MessageRole).toString() == message && item->data(0, SignalRole).toString() == signal)
                return item;
        }
    return nullptr;
}

QStringList TSignalTree::mimeTypes() const
{
    // A sample tells which formats SignalMimeData writes; this method owns it and must delete it.
    QMimeData* sample = SignalMimeData({}, QStringLiteral("x"));
    const QStringList types = sample->formats();
    delete sample;
    return types;
}

QMimeData* TSignalTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // Message rows hold nothing under SignalRole, so they yield no drag.
    if (items.isEmpty() || items.front()->data(0, SignalRole).toString().isEmpty())
        return nullptr;
    return SignalMimeData(items.front()->data(0, MessageRole).toString(), items.front()->data(0, SignalRole).toString());
}
