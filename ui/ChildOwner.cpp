/*
 * Keeps an identifier box's number in its "Tag" property, apart from the text shown.
 */
#include "ui/ChildOwner.h"

#include <QLineEdit>
#include <QVariant>

uint32_t TChildOwner::ControlTag(const QWidget* control)
{
    // A control without the property gives 0, as an invalid QVariant converts to 0.
    return control->property("Tag").toUInt();
}

void TChildOwner::ShowIdInControl(QLineEdit* control) const
{
    control->setText(FormatId(ControlTag(control)));
}

void TChildOwner::ParseControlTag(QLineEdit* control, uint32_t limit)
{
    uint32_t value = ControlTag(control);
    ParseNumber(control->text(), value, limit);
    control->setProperty("Tag", value);
}
