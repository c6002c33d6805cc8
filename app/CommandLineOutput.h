#pragma once

#include <QString>

#include <cstdio>

// Writes `text` and a line feed to `file` in UTF-8, as the terminal shows German texts.
void SayLine(std::FILE* file, const QString& text);
