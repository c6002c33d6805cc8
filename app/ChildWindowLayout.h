#pragma once

#include "app/SettingsStore.h"

class QMdiSubWindow;
class TMainForm;

// Moves a child window, and where it is larger than its MDI area makes it smaller (down to
// its minimum size), so that it lies wholly inside the area: a window half outside is
// easily missed, and at a larger scale a layout of a smaller one would be.
void FitIntoMdiArea(QMdiSubWindow& frame);

// Opens the recorded windows through the registry, sets their bounds and hands their
// state to receiving windows; a record whose class is unknown is skipped.
void RestoreChildWindows(TMainForm& main, const QList<TChildWindowRecord>& records);
// The open child windows, front to back.
QList<TChildWindowRecord> ChildWindowRecords(const TMainForm& main);
