#pragma once

#include "ui/ChildForm.h"

class QPlainTextEdit;

// The log window: diagnostic lines of the connection and the send list, at most 256.
class TProtokollForm : public TChildForm {
    Q_OBJECT
public:
    static constexpr int MaxLines = 256;

    explicit TProtokollForm(TChildOwner& owner);
    QSize DesignedSize() const override { return QSize(433, 392); }

    void AddLine(const QString& text);
    QStringList Lines() const;

private:
    QPlainTextEdit* Memo;
};
