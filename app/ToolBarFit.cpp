#include "app/ToolBarFit.h"

#include <QFontInfo>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr qreal SmallestPointSize = 6.0;
constexpr qreal PointStep = 0.5;
}

void FitToolButtons(QToolBar& bar, const QList<QToolButton*>& buttons, int designedWidth, int barWidth)
{
    if (buttons.isEmpty())
        return;
    for (QToolButton* button : buttons)
        button->setMinimumWidth(0);
    // Margins, separators and spacing of the bar besides its buttons.
    int hints = 0;
    for (const QToolButton* button : buttons)
        hints += button->sizeHint().width();
    const int overhead = bar.sizeHint().width() - hints;

    QFont font = bar.font();
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(QFontInfo(font).pointSizeF());
    int width = 0;
    for (;;) {
        for (QToolButton* button : buttons)
            button->setFont(font);
        // A button with a drop-down arrow keeps its arrow besides the common width.
        int common = 0;
        for (const QToolButton* button : buttons)
            if (button->popupMode() != QToolButton::MenuButtonPopup)
                common = std::max(common, button->sizeHint().width());
        width = std::max(common, std::min(designedWidth, (barWidth - overhead) / int(buttons.size())));
        int total = overhead;
        for (const QToolButton* button : buttons)
            total += button->popupMode() == QToolButton::MenuButtonPopup ? std::max(width, button->sizeHint().width()) : width;
        if (total <= barWidth || font.pointSizeF() - PointStep < SmallestPointSize)
            break;
        font.setPointSizeF(font.pointSizeF() - PointStep);
    }
    for (QToolButton* button : buttons)
        button->setMinimumWidth(std::max(width, button->sizeHint().width()));
}
