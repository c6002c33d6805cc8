#pragma once

#include "core/CanMessage.h"

#include <QChar>
#include <QString>

// The character code page 437 shows for a byte; control codes (below 32) show as ".".
QChar Cp437Char(uint8_t byte);

// Eight characters: one per data byte up to the DLC, blanks after it; blanks for a remote frame.
QString AsciiText(const TCanMessage& message);
