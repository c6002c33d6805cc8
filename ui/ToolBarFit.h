#pragma once

#include <QList>

class QToolBar;
class QToolButton;

// Gives the tool buttons one width (the designed width where it fits) and the caption
// font that lets every caption show whole while the bar is `barWidth` wide; the font
// shrinks only where the system font needs it. Buttons are never squeezed below that
// width, so no caption is cut.
void FitToolButtons(QToolBar& bar, const QList<QToolButton*>& buttons, int designedWidth, int barWidth);
