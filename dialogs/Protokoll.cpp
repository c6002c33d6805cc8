/*
 * Keeps a scrolling, read-only list of text lines in a child window. AddLine appends at the end,
 * the text widget drops the oldest lines beyond the cap, and Lines reads back what is left, so no
 * second copy has to be kept in step.
 */
#include "dialogs/Protokoll.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

TProtokollForm::TProtokollForm(TChildOwner& owner)
    : TChildForm(owner)
    , Memo(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Protokoll"));
    Memo->setReadOnly(true);
    Memo->setMaximumBlockCount(MaxLines);   // the oldest line goes when a new one exceeds the cap
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo);
    AddToWindowMenu();
}

void TProtokollForm::AddLine(const QString& text)
{
    Memo->appendPlainText(text);
}

QStringList TProtokollForm::Lines() const
{
    QStringList lines;
    // An empty document still has one block, which would otherwise be returned as one empty line.
    if (Memo->document()->isEmpty())
        return lines;
    for (QTextBlock block = Memo->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}
