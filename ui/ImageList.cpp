/*
 * Turns numbered SVG resources into pixmaps and icons. The Make functions only build lists of
 * paths; a picture is rendered when it is first asked for. Icon() and Draw() both go through
 * Pixmap(), which keeps each result in the cache.
 */
#include "ui/ImageList.h"

#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace: Q_INIT_RESOURCE declares a global function.
static void InitImageResources()
{
    // The pictures sit in a static library; without this call the linker
    // drops their unreferenced resource initializer.
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// Numbers start at 0 and are padded to two digits: "tool" with 11 gives :/tool/00.svg to
// :/tool/10.svg.
QStringList NumberedPaths(const QString& folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral(":/%1/%2.svg").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
    return paths;
}

QPixmap RenderSvg(const QString& path, QSize size, qreal devicePixelRatio)
{
    // Device pixels: 24 x 16 at ratio 1.5 becomes 36 x 24.
    const QSize pixels(qRound(size.width() * devicePixelRatio), qRound(size.height() * devicePixelRatio));
    QPixmap pixmap(pixels);
    // A new pixmap's content is undefined; what the SVG leaves unpainted must be transparent.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    {
        // The block ends the painter before the pixmap is changed and returned.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    // Set after painting: earlier, the painter would scale the rectangle, already in device
    // pixels, a second time.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace

TImageList::TImageList(QSize size, QStringList paths)
    : PictureSize(size), Paths(std::move(paths))
{
    InitImageResources();
}

int TImageList::Count() const
{
    return int(Paths.size());
}

QSize TImageList::Size() const
{
    return PictureSize;
}

bool TImageList::Contains(int index) const
{
    return index >= 0 && index < Count();
}

QIcon TImageList::Icon(int index) const
{
    QIcon icon;
    if (Contains(index)) {
        icon.addPixmap(Pixmap(index, 1.0));
        icon.addPixmap(Pixmap(index, 2.0));
    }
    return icon;
}

QPixmap TImageList::Pixmap(int index, qreal devicePixelRatio) const
{
    if (!Contains(index) || devicePixelRatio <= 0)
        return {};
    // The ratio is part of the key, so screens of different scaling get their own renderings.
    const auto key = std::make_pair(index, devicePixelRatio);
    auto found = Cache.find(key);
    if (found == Cache.end())
        found = Cache.emplace(key, RenderSvg(Paths[index], PictureSize, devicePixelRatio)).first;
    return found->second;
}

void TImageList::Draw(QPainter& painter, int x, int y, int index) const
{
    const QPaintDevice* device = painter.device();
    if (!device || !Contains(index))
        return;
    painter.drawPixmap(x, y, Pixmap(index, device->devicePixelRatioF()));
}

TImageList MakeToolImages()
{
    return TImageList(QSize(32, 32), NumberedPaths(QStringLiteral("tool"), 11));
}

TImageList MakeButtonImages()
{
    return TImageList(QSize(16, 16), NumberedPaths(QStringLiteral("button"), 13));
}

TImageList MakeCheckerImages()
{
    return TImageList(QSize(12, 12), NumberedPaths(QStringLiteral("checker"), 8));
}

TImageList MakeUsbImages()
{
    return TImageList(QSize(24, 16), NumberedPaths(QStringLiteral("usb"), 3));
}

QPixmap MakeLogo(qreal devicePixelRatio)
{
    // The logo needs no TImageList, so the resources may not be registered yet.
    InitImageResources();
    return RenderSvg(QStringLiteral(":/logo.svg"), QSize(160, 120), devicePixelRatio);
}
