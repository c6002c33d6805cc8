/*
 * Measures what the bar needs besides its buttons, has ShrinkFontToFit work with the total width,
 * then sets the minimum widths from a fresh measurement. Both measurements use the same lambdas,
 * so the widths follow the rule the font was fitted by.
 */
#include "ui/ToolBarFit.h"

#include "ui/FontFit.h"

#include <QLayout>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

void FitToolButtons(QToolBar& bar, const QList<QToolButton*>& buttons, int designedWidth, int barWidth)
{
    if (buttons.isEmpty())
        return;
    // A minimum left by an earlier call would enter the bar's size hint but not the buttons' own
    // hints, and so inflate the overhead.
    for (QToolButton* button : buttons)
        button->setMinimumWidth(0);
    // Margins, separators and spacing of the bar besides its buttons.
    int hints = 0;
    for (const QToolButton* button : buttons)
        hints += button->sizeHint().width();
    const int overhead = bar.sizeHint().width() - hints;

    // One width for the captioned buttons; a button with a drop-down arrow keeps its arrow
    // besides it, a picture-only button keeps its own width.
    const auto hasArrow = [](const QToolButton* button) { return button->popupMode() == QToolButton::MenuButtonPopup; };
    const auto pictureOnly = [](const QToolButton* button) {
        return button->toolButtonStyle() == Qt::ToolButtonIconOnly;
    };
    const auto commonWidth = [&] {
        int widest = 0;
        int room = barWidth - overhead;
        int captioned = 0;
        for (const QToolButton* button : buttons) {
            if (pictureOnly(button)) {
                room -= button->sizeHint().width();
                continue;
            }
            ++captioned;
            if (!hasArrow(button))
                widest = std::max(widest, button->sizeHint().width());
        }
        // With barWidth 400, overhead 40, one picture-only button of 30 and three captioned ones,
        // room is 330 and each gets 110 of a designed 120; a caption needing 115 still gets 115.
        // The inner max avoids dividing by zero when no button is captioned.
        return std::max(widest, std::min(designedWidth, room / std::max(captioned, 1)));
    };
    const auto widthOf = [&](const QToolButton* button, int common) {
        if (pictureOnly(button))
            return button->sizeHint().width();
        return hasArrow(button) ? std::max(common, button->sizeHint().width()) : common;
    };
    ShrinkFontToFit(bar, barWidth, [&] {
        bar.layout()->invalidate();
        const int common = commonWidth();
        int total = overhead;
        for (const QToolButton* button : buttons)
            total += widthOf(button, common);
        return total;
    });
    // Measured again because the font may have shrunk meanwhile.
    const int common = commonWidth();
    for (QToolButton* button : buttons)
        button->setMinimumWidth(widthOf(button, common));
}
