#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QStringList>

#include <map>
#include <utility>

class QPainter;

// A fixed-size list of pictures drawn from SVG resources. Pixmaps are rendered
// for the device pixel ratio they are asked for, so pictures stay sharp on
// scaled screens, and kept for the next request.
class TImageList {
public:
    TImageList(QSize size, QStringList paths);

    int Count() const;
    QSize Size() const;

    // Null for an index outside the list.
    QIcon Icon(int index) const;
    QPixmap Pixmap(int index, qreal devicePixelRatio = 1.0) const;
    // Draws at (x, y) in logical pixels, rendered for the painter's device.
    void Draw(QPainter& painter, int x, int y, int index) const;

private:
    bool Contains(int index) const;

    QSize PictureSize;
    QStringList Paths;
    mutable std::map<std::pair<int, qreal>, QPixmap> Cache;
};

// The main window's shared picture lists.
TImageList MakeToolImages();
TImageList MakeButtonImages();
TImageList MakeCheckerImages();
TImageList MakeUsbImages();

QPixmap MakeLogo(qreal devicePixelRatio);
