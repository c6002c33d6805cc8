#pragma once

#include "app/SettingsStore.h"

class TMainForm;

// Opens the recorded windows through the registry, sets their bounds and hands their
// state to receiving windows; a record whose class is unknown is skipped.
void RestoreChildWindows(TMainForm& main, const QList<TChildWindowRecord>& records);
// The open child windows, front to back.
QList<TChildWindowRecord> ChildWindowRecords(const TMainForm& main);
