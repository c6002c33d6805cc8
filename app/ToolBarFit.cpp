/*
 * Gives the buttons of a tool bar a common width that fits the bar. Old minimum widths are cleared
 * and the bar's other space is measured; ShrinkFontToFit then gets a callback for the total width,
 * and the final widths are set last.
 */
#include "app/ToolBarFit.h"

#include "app/FontFit.h"

#include <QLayout>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

void FitToolButtons(QToolBar& bar, const QList<QToolButton*>& buttons, int designedWidth, int barWidth)
{
    if (buttons.isEmpty())
        return;
    // The bar's size hint includes minimum widths, so those of an earlier call would be counted as
    // overhead.
    for (QToolButton* button : buttons)
        button->setMinimumWidth(0);
    // Margins, separators and spacing of the bar besides its buttons.
    int hints = 0;
    for (const QToolButton* button : buttons)
        hints += button->sizeHint().width();
    const int overhead = bar.sizeHint().width() - hints;

    // One width for all; a button with a drop-down arrow keeps its arrow besides it.
    const auto hasArrow = [](const QToolButton* button) { return button->popupMode() == QToolButton::MenuButtonPopup; };
    const auto commonWidth = [&] {
        int widest = 0;
        for (const QToolButton* button : buttons)
            if (!hasArrow(button))
                widest = std::max(widest, button->sizeHint().width());
        // With 8 buttons, 600 for the bar and 40 overhead, each gets at most 70, but never less
        // than the widest text needs.
        return std::max(widest, std::min(designedWidth, (barWidth - overhead) / int(buttons.size())));
    };
    const auto widthOf = [&](const QToolButton* button, int common) {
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
    // Measured again because the font, and with it the size hints, may have changed.
    const int common = commonWidth();
    for (QToolButton* button : buttons)
        button->setMinimumWidth(widthOf(button, common));
}
