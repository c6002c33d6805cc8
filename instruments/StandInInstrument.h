#pragma once

#include "instruments/EmpfangPrototyp.h"
#include "instruments/IntegerTerm.h"

#include <QString>
#include <string>
#include <vector>

class QAction;
class QMenu;

// Stand-in for the shared instrument pattern until it arrives: identifier match, d0..d7,
// term and Active, error box after the batch, the common pop-up items.
class TStandInInstrumentForm : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    void ReceiveMessage(const TCanMessage& message, bool& FreeIt) override;

    uint32_t MessageId = 0;
    QString Term = QStringLiteral("(d0 << 8) + d1");
    bool Active = true;

    QAction* AktivBtn = nullptr;
    void SetActive(bool active);

protected:
    explicit TStandInInstrumentForm(TChildOwner& owner);
    virtual void ShowReading(int32_t value, const TCanMessage& message) = 0;
    virtual void ActiveChanged() {}
    // "Konfigurieren" (or "Konfiguration"), "Aktiv", separator, "Löschen".
    QMenu* MakePopup(const QString& configCaption);
    virtual void ConfigBtnClick() {}
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TIntTerm TermEvaluator;
    std::vector<TTermVariable> TermVariables;
    std::string TermText;
    QString TermOfText;
    QMenu* Popup = nullptr;
};

QColor ColorFromTColor(uint32_t color);
