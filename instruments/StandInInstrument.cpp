/*
 * Evaluates a term over the eight data bytes of each matching message and hands the result to the
 * derived form's ShowReading. The menu entry and a failing term both switch reception through
 * SetActive, which keeps the menu's tick in step. A derived form calls MakePopup to get the menu;
 * until then AktivBtn and Popup are null.
 */
#include "instruments/StandInInstrument.h"

#include "app/ChildOwner.h"
#include "app/Prompts.h"

#include <QColor>
#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

TStandInInstrumentForm::TStandInInstrumentForm(TChildOwner& owner)
    : TEmpfangPrototypForm(owner)
{
    for (int i = 0; i < 8; ++i)
        TermVariables.push_back({"d" + std::to_string(i), 0});
}

void TStandInInstrumentForm::ReceiveMessage(const TCanMessage& message, bool&)
{
    if (!Active || message.Id != MessageId)
        return;
    for (int i = 0; i < 8; ++i)
        TermVariables[i].Value = message.Data[i];
    // Term is public and may change between messages; comparing it with the last converted copy
    // saves a conversion per message.
    if (TermOfText != Term) {
        TermOfText = Term;
        TermText = Term.toStdString();
    }
    try {
        ShowReading(TermEvaluator.Evaluate(TermText, TermVariables), message);
    } catch (const ETermError&) {
        // Done first, so that later messages are ignored and one bad term gives one box.
        SetActive(false);
        const QString text = QStringLiteral("Im Berechnungs Term ist ein Fehler aufgetretten:\r\n")
            + QString::fromStdString(TermEvaluator.GetErrorText());
        // Runs once control is back in the event loop, and not at all if the form is gone by then.
        QTimer::singleShot(0, this, [this, text] { Owner().Prompts().ErrorBox(this, text); });
    }
}

void TStandInInstrumentForm::SetActive(bool active)
{
    Active = active;
    // setChecked emits toggled, not triggered, so it does not lead back here through the menu's
    // connection.
    if (AktivBtn)
        AktivBtn->setChecked(active);
    ActiveChanged();
}

QMenu* TStandInInstrumentForm::MakePopup(const QString& configCaption)
{
    Popup = new QMenu(this);
    connect(Popup->addAction(configCaption), &QAction::triggered, this, [this] { ConfigBtnClick(); });
    AktivBtn = Popup->addAction(QStringLiteral("Aktiv"));
    AktivBtn->setCheckable(true);
    AktivBtn->setChecked(true);
    connect(AktivBtn, &QAction::triggered, this, [this](bool checked) { SetActive(checked); });
    Popup->addSeparator();
    connect(Popup->addAction(QStringLiteral("Löschen")), &QAction::triggered, this, [this] {
        if (SubWindow())
            SubWindow()->close();
        else
            close();
    });
    return Popup;
}

void TStandInInstrumentForm::contextMenuEvent(QContextMenuEvent* event)
{
    if (Popup)
        Popup->popup(event->globalPos());
}

QColor ColorFromTColor(uint32_t color)
{
    // Red is in the lowest byte: 0xFFFF00 gives red 0, green 255, blue 255.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
