/*
 * Empty defaults, so a derived window overrides only what it needs; FreeIt stays as passed.
 */
#include "ui/EmpfangPrototyp.h"

void TEmpfangPrototypForm::ReceiveMessage(const TCanMessage&, bool&) {}

void TEmpfangPrototypForm::ReceiveErrorFrame(const TCanMessage&, bool&) {}

void TEmpfangPrototypForm::SaveState(QStringList&) {}

void TEmpfangPrototypForm::LoadState(const QStringList&) {}
