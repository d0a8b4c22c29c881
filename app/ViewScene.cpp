#include "ViewScene.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// Lines keep their width in pixels at any zoom.
QPen cosmeticPen(const QColor &colour, double width)
{
    QPen pen(colour, width);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

ViewScene::ViewScene(ViewPicture picture, QObject *parent) : QGraphicsScene(parent), picture_(std::move(picture))
{
    setBackgroundBrush(PictureColours::background);
    setSceneRect(picture_.bounds);
    for (const PictureItem &item : picture_.items)
        addItemOf(item);
    for (const PictureStack &stack : picture_.stacks)
        addStack(stack);
}

void ViewScene::addItemOf(const PictureItem &item)
{
    QAbstractGraphicsShapeItem *shape = nullptr;
    if (item.marker)
        shape = addEllipse(item.box);
    else
        shape = addRect(item.box);
    if (item.highlighted) {
        shape->setPen(cosmeticPen(PictureColours::highlight.darker(130), 2.5));
        shape->setBrush(PictureColours::highlightFill);
        QGraphicsEllipseItem *ring = addEllipse(picture_.ringBox(item), cosmeticPen(PictureColours::highlight, 3));
        ring->setToolTip(item.label + QLatin1Char('\n') + item.details);
    } else {
        shape->setPen(cosmeticPen(PictureColours::outline, 1));
        shape->setBrush(item.marker ? PictureColours::marker : PictureColours::fill);
    }
    shape->setToolTip(item.label + QLatin1Char('\n') + item.details);
}

void ViewScene::addStack(const PictureStack &stack)
{
    const QRectF box = picture_.badgeBox(stack);
    QGraphicsEllipseItem *badge = addEllipse(box, cosmeticPen(PictureColours::badgeText, 1), PictureColours::badge);
    badge->setZValue(2);
    badge->setToolTip(QStringLiteral("Примитивов в одной точке: %1").arg(stack.count));
    auto *count = new QGraphicsSimpleTextItem(QString::number(stack.count), badge);
    count->setBrush(PictureColours::badgeText);
    QFont font = count->font();
    font.setBold(true);
    count->setFont(font);
    // The number fills most of the badge whatever the scale.
    const QRectF text = count->boundingRect();
    const double scale = 0.75 * box.height() / std::max(text.width(), text.height());
    count->setScale(scale);
    count->setPos(box.center() - QPointF(text.width() * scale / 2, text.height() * scale / 2));
}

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
    QImage image(size, QImage::Format_ARGB32);
    image.fill(PictureColours::background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF target = imageTransform(picture_.bounds, size).mapRect(picture_.bounds);
    render(&painter, target, picture_.bounds, Qt::KeepAspectRatio);
    return image;
}
