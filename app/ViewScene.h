#pragma once
#include "ViewPicture.h"

#include <QGraphicsScene>
#include <QImage>
#include <QTransform>

// A view picture as graphics items: what the view window shows and what PNG export renders.
class ViewScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit ViewScene(ViewPicture picture, QObject *parent = nullptr);

    const ViewPicture &picture() const { return picture_; }
    // The whole picture rendered into an image of `size`, kept in proportion and centred.
    QImage renderImage(QSize size);
    // Where a scene point lands in such an image.
    static QTransform imageTransform(const QRectF &bounds, QSize size);

private:
    void addItemOf(const PictureItem &item);
    void addStack(const PictureStack &stack);

    ViewPicture picture_;
};
