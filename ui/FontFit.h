#pragma once

#include <functional>

class QWidget;

// Shrinks the font of `widget` and its children in half-point steps, down to 6 pt at
// most, until `needed()` (a width measured with the font in force) is no more than
// `limit`. Nothing changes where the system font fits already.
void ShrinkFontToFit(QWidget& widget, int limit, const std::function<int()>& needed);
