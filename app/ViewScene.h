#pragma once
#include "ViewPicture.h"

#include <QGraphicsScene>
#include <QImage>
#include <QTransform>

namespace mapanalyzer {

// A view picture as graphics items: what the view window shows and what PNG export renders.
// The plain primitives are one item that paints them all; only what a finding names, the
// stacks and the outlines are items of their own.
class ViewScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit ViewScene(ViewPicture picture, QObject *parent = nullptr);

    const ViewPicture &picture() const { return picture_; }
    // The smallest primitive within `tolerance` scene units of the point, or null.
    const PictureItem *itemAt(QPointF point, double tolerance) const;
    // The whole picture rendered into an image of `size`, kept in proportion and centred,
    // with its legend and scale.
    QImage renderImage(QSize size);
    // Where a scene point lands in such an image.
    static QTransform imageTransform(const QRectF &bounds, QSize size);

protected:
    void helpEvent(QGraphicsSceneHelpEvent *event) override;

private:
    void addHighlighted(const PictureItem &item);
    void addCaption(const PictureItem &item);
    void addStack(const PictureStack &stack);
    void addOutline(const PictureOutline &outline);

    ViewPicture picture_;
};

} // namespace mapanalyzer
