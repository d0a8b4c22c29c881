#include "PrimitiveLayer.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace mapanalyzer {

namespace {

// Below this many pixels across a marker is a dot whatever its shape: drawn as a square, the
// far cheaper figure.
constexpr double kRoundMarkerPixels = 4;
// Nor is one drawn smaller than this, or it would vanish when the whole view is in sight.
constexpr double kDotPixels = 1.5;
// More markers than this in sight are drawn as squares: round and smoothed, each one costs
// as much as a thousand squares.
constexpr qsizetype kRoundMarkers = 2000;

QList<QRectF> grown(const QList<QRectF> &boxes, double side)
{
    QList<QRectF> out;
    out.reserve(boxes.size());
    for (const QRectF &box : boxes)
        out.append(QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side));
    return out;
}

QList<QRectF> within(const QList<QRectF> &boxes, const QRectF &exposed)
{
    QList<QRectF> shown;
    for (const QRectF &box : boxes)
        if (box.intersects(exposed))
            shown.append(box);
    return shown;
}

} // namespace

PrimitiveLayer::PrimitiveLayer(const ViewPicture &picture)
{
    setFlag(ItemUsesExtendedStyleOption);
    for (const PictureItem &item : picture.items) {
        if (item.highlighted)
            continue;
        (item.marker ? markers_ : rects_).append(item.box);
        bounds_ |= item.box;
    }
    bounds_.adjust(-1, -1, 1, 1);
}

void PrimitiveLayer::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QRectF exposed = option->exposedRect.isEmpty() ? bounds_ : option->exposedRect;
    QPen outline(PictureColours::outline, 1);
    outline.setCosmetic(true);
    const QList<QRectF> rects = within(rects_, exposed);
    painter->setPen(outline);
    painter->setBrush(PictureColours::fill);
    // Their edges lie along the axes: smoothing them costs much and shows nothing.
    const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The list keeps the order of the picture: larger first, so small ones lie on top.
    painter->drawRects(rects);
    painter->setRenderHint(QPainter::Antialiasing, smooth);

    const QList<QRectF> markers = within(markers_, exposed);
    if (markers.isEmpty())
        return;
    const double lod = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    painter->setBrush(PictureColours::marker);
    const double pixels = markers.first().width() * lod;
    if (pixels < kRoundMarkerPixels || markers.size() > kRoundMarkers) {
        painter->setPen(Qt::NoPen);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawRects(pixels >= kDotPixels ? markers : grown(markers, kDotPixels / lod));
        return;
    }
    for (const QRectF &marker : markers)
        painter->drawEllipse(marker);
}

} // namespace mapanalyzer
