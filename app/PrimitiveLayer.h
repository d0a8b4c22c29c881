#pragma once
#include "ViewPicture.h"

#include <QGraphicsItem>
#include <QList>

namespace mapanalyzer {

// All the plain primitives of a picture as one item: a view of a hundred thousand of them
// draws in a few batched calls instead of as as many items.
class PrimitiveLayer : public QGraphicsItem {
public:
    explicit PrimitiveLayer(const ViewPicture &picture);

    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QList<QRectF> rects_;
    QList<QRectF> markers_;
    QRectF bounds_;
};

} // namespace mapanalyzer
