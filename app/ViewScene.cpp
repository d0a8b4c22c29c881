/*
 * Turns a finished picture into graphics items once, at construction, and afterwards answers hover
 * queries and paints the same items into an image. The base layer takes the plain primitives, so
 * the scene has no item to ask about one of them; itemAt searches the picture's own list instead,
 * and helpEvent falls back on it. Sizes come in two kinds: shapes are in scene units and grow with
 * the zoom, while pen widths and fixed texts are in pixels. Z values order what is added here:
 * highlights 1, badges and frames 2, fixed texts 3.
 */
#include "ViewScene.h"

#include "PictureLegend.h"
#include "PrimitiveLayer.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneHelpEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QStyleOptionGraphicsItem>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace mapanalyzer {

namespace {

// Lines keep their width in pixels at any zoom.
QPen cosmeticPen(const QColor &colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(colour, width, style);
    pen.setCosmetic(true);
    return pen;
}

// Text of a fixed size in pixels, whatever the zoom, standing at `at`.
QGraphicsSimpleTextItem *fixedText(QGraphicsScene *scene, const QString &text, const QColor &colour, QPointF at)
{
    QGraphicsSimpleTextItem *item = scene->addSimpleText(text);
    item->setBrush(colour);
    item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    item->setPos(at);
    item->setZValue(3);
    return item;
}

// A stack's count: left out while too small to read, as text scaled that far costs much to
// draw and shows nothing when a large view is seen whole.
class BadgeCount : public QGraphicsSimpleTextItem {
public:
    using QGraphicsSimpleTextItem::QGraphicsSimpleTextItem;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        // The world transform holds both the view's zoom and the item's own scale, so this is the
        // height on the device. A text 16 units high, scaled by 0.5 and seen at zoom 0.5, comes to
        // 4 pixels and is skipped.
        const double pixels = boundingRect().height() * QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
        if (pixels >= kReadablePixels)
            QGraphicsSimpleTextItem::paint(painter, option, widget);
    }

private:
    static constexpr double kReadablePixels = 7;
};

} // namespace

// The parameter is moved into picture_ first, so the body must read the member; the argument is
// empty by then.
ViewScene::ViewScene(ViewPicture picture, QObject *parent) : QGraphicsScene(parent), picture_(std::move(picture))
{
    setBackgroundBrush(PictureColours::background);
    setSceneRect(picture_.bounds);
    // Most primitives move never and are found by position rarely: a spatial index only costs.
    setItemIndexMethod(QGraphicsScene::NoIndex);
    addItem(new PrimitiveLayer(picture_));
    for (const PictureItem &item : picture_.items)
        if (item.highlighted)
            addHighlighted(item);
    for (const PictureStack &stack : picture_.stacks)
        addStack(stack);
    for (const PictureOutline &outline : picture_.outlines)
        addOutline(outline);
}

void ViewScene::addHighlighted(const PictureItem &item)
{
    QAbstractGraphicsShapeItem *shape = nullptr;
    if (item.marker)
        shape = addEllipse(item.box);
    else
        shape = addRect(item.box);
    // The pen is cosmetic, so a primitive far smaller than a pixel still shows as a dot. The fill
    // has an alpha of 210 out of 255, which lets whatever lies beneath show through.
    shape->setPen(cosmeticPen(PictureColours::highlight.darker(130), 2.5));
    shape->setBrush(PictureColours::highlightFill);
    shape->setToolTip(picture_.toolTip(item));
    shape->setZValue(1);
    QGraphicsEllipseItem *ring = addEllipse(picture_.ringBox(item), cosmeticPen(PictureColours::highlight, 3));
    ring->setToolTip(picture_.toolTip(item));
    ring->setZValue(1);
    addCaption(item);
}

void ViewScene::addCaption(const PictureItem &item)
{
    if (item.caption.isEmpty())
        return;
    // Right of the ring, its middle level with the primitive's.
    const QRectF ring = picture_.ringBox(item);
    QGraphicsSimpleTextItem *text = fixedText(this, item.caption, PictureColours::caption, QPointF(ring.right(), ring.center().y()));
    const QRectF own = text->boundingRect();
    // The item ignores the view's zoom, so this shift is in pixels: 4 to the right, and half the
    // text's height up. A text 16 high moves up 8 at any zoom, which an offset in scene units
    // could not do.
    text->setTransform(QTransform::fromTranslate(4, -own.height() / 2));
    text->setToolTip(picture_.toolTip(item));
}

void ViewScene::addStack(const PictureStack &stack)
{
    const QRectF box = picture_.badgeBox(stack);
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QGraphicsPathItem *badge = addPath(shape, cosmeticPen(PictureColours::badgeText, 1), PictureColours::badge);
    badge->setZValue(2);
    badge->setToolTip(QStringLiteral("Примитивов в одной точке: %1").arg(stack.count));
    // The count is a child of the badge: it is drawn over it, takes its coordinates (scene units,
    // as the badge is never moved) and is deleted with it.
    auto *count = new BadgeCount(stack.badgeText(), badge);
    count->setBrush(PictureColours::badgeText);
    // Bold widens the text, so the font is set before the measuring below.
    QFont font = count->font();
    font.setBold(true);
    count->setFont(font);
    // The count fills most of the badge whatever the scale.
    const QRectF text = count->boundingRect();
    // The tighter of the two limits wins. In a badge of 20 by 20 a text of 34 by 16 gives 0.85 *
    // 20 / 34 = 0.5 and 0.8 * 20 / 16 = 1, so the scale is 0.5.
    const double scale = std::min(0.85 * box.width() / text.width(), 0.8 * box.height() / text.height());
    count->setScale(scale);
    // Scaling works from the text's top left corner, so centring must use the scaled size: with 34
    // by 16 at 0.5, the corner goes 8.5 left of the centre and 4 above it.
    count->setPos(box.center() - QPointF(text.width() * scale / 2, text.height() * scale / 2));
}

void ViewScene::addOutline(const PictureOutline &outline)
{
    QGraphicsRectItem *frame = addRect(outline.box, cosmeticPen(PictureColours::missingLink, 2, Qt::DashLine));
    frame->setZValue(2);
    frame->setToolTip(outline.caption);
    QGraphicsSimpleTextItem *text = fixedText(this, outline.caption, PictureColours::missingLink, outline.box.topLeft());
    QFont font = text->font();
    font.setBold(true);
    text->setFont(font);
    // Just above the frame's top edge.
    text->setTransform(QTransform::fromTranslate(0, -text->boundingRect().height() - 2));
}

// Scans the whole list, as there is no index. Each box is widened by the tolerance on every side,
// so a tiny one can still be hit. Of a 100 by 50 box and a 10 by 10 box under the point the second
// wins; between equal areas the earlier in drawing order stays. The pointer leads into picture_
// and lasts no longer than the scene.
const PictureItem *ViewScene::itemAt(QPointF point, double tolerance) const
{
    const PictureItem *best = nullptr;
    for (const PictureItem &item : picture_.items) {
        if (!item.box.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(point))
            continue;
        if (!best || item.box.width() * item.box.height() < best->box.width() * best->box.height())
            best = &item;
    }
    return best;
}

void ViewScene::helpEvent(QGraphicsSceneHelpEvent *event)
{
    // The plain primitives are no items of their own: their tooltip comes from the picture.
    const QGraphicsView *view = event->widget() ? qobject_cast<QGraphicsView *>(event->widget()->parentWidget()) : nullptr;
    const QTransform transform = view ? view->transform() : QTransform();
    // An item that has a tooltip takes precedence and is left to the base class; items without one
    // are passed over.
    for (QGraphicsItem *item : items(event->scenePos(), Qt::IntersectsItemShape, Qt::DescendingOrder, transform))
        if (!item->toolTip().isEmpty()) {
            QGraphicsScene::helpEvent(event);
            return;
        }
    // m11 is pixels per scene unit: at zoom 0.5 the reach is 6 units. The lower bound keeps a zero
    // scale from dividing.
    const double tolerance = 3 / std::max(1e-9, std::abs(transform.m11())); // three pixels
    if (const PictureItem *item = itemAt(event->scenePos(), tolerance))
        QToolTip::showText(event->screenPos(), picture_.toolTip(*item), event->widget());
    else
        QToolTip::hideText();
    event->setAccepted(true);
}

// The factors apply from left to right: the bounds' corner goes to the origin, then scaling, then
// centring. Bounds at (10, 20) of 200 by 100 in a 400 by 400 image give scale 2, dx 0 and dy 100,
// so the corner lands at (0, 100). Both sides of the bounds must be above zero, as they divide.
QTransform ViewScene::imageTransform(const QRectF &bounds, QSize size)
{
    const double scale = std::min(size.width() / bounds.width(), size.height() / bounds.height());
    const double dx = (size.width() - bounds.width() * scale) / 2;
    const double dy = (size.height() - bounds.height() * scale) / 2;
    return QTransform::fromTranslate(-bounds.left(), -bounds.top()) * QTransform::fromScale(scale, scale)
        * QTransform::fromTranslate(dx, dy);
}

QImage ViewScene::renderImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied); // the format painting is fast on
    // A new QImage holds undefined pixels, and the render below covers only the target, so the
    // margins get their colour here.
    image.fill(PictureColours::background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform toImage = imageTransform(picture_.bounds, size);
    const QRectF target = toImage.mapRect(picture_.bounds);
    render(&painter, target, picture_.bounds, Qt::KeepAspectRatio);
    // Painted after the scene, so the legend lies on top; m11 gives it the pixels per scene unit
    // of this image.
    PictureLegend(picture_).paint(painter, image.rect(), toImage.m11());
    return image;
}

} // namespace mapanalyzer
