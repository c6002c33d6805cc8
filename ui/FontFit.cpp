/*
 * Measures again after each smaller font, so needed() must read the widget's current font.
 */
#include "ui/FontFit.h"

#include <QFontInfo>
#include <QWidget>

namespace {
constexpr qreal SmallestPointSize = 6.0;
constexpr qreal PointStep = 0.5;
}

void ShrinkFontToFit(QWidget& widget, int limit, const std::function<int()>& needed)
{
    QFont font = widget.font();
    // QFontInfo gives points even for a font set in pixels, where QFont gives -1.
    qreal points = QFontInfo(font).pointSizeF();
    while (needed() > limit && points - PointStep >= SmallestPointSize) {
        points -= PointStep;
        font.setPointSizeF(points);
        widget.setFont(font);
    }
}
