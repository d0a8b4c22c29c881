/*
 * Keeps the whole scene fitted until the wheel zooms, and paints the legend over each frame. The
 * two ways of scaling meet in fitted_: fit() sets it, a zoom clears it, and resizeEvent() and
 * showEvent() fit again only while it holds.
 */
#include "ViewCanvas.h"

#include "PictureLegend.h"
#include "ViewScene.h"

#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace mapanalyzer {

ViewCanvas::ViewCanvas(QWidget *parent) : QGraphicsView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    // The legend stays put while the picture scrolls: each frame is drawn whole.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

void ViewCanvas::fit()
{
    if (scene())
        fitInView(scene()->sceneRect(), Qt::KeepAspectRatio);
    // Set even without a scene, so that one given later is fitted at the next show or resize.
    fitted_ = true;
}

void ViewCanvas::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch reports 120, so 240 gives 2 steps and a factor of 1.5625.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    const double factor = std::pow(1.25, steps);
    // Far enough either way to see one primitive or the whole of a large view.
    const double next = transform().m11() * factor;
    if (next < 1e-4 || next > 1e3)
        return;
    scale(factor, factor);
    fitted_ = false;
    event->accept();
}

void ViewCanvas::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (fitted_)
        fit();
}

void ViewCanvas::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    if (fitted_)
        fit();
}

void ViewCanvas::drawForeground(QPainter *painter, const QRectF &rect)
{
    QGraphicsView::drawForeground(painter, rect);
    const auto *picture = qobject_cast<ViewScene *>(scene());
    if (!picture)
        return;
    painter->save();
    // The painter arrives in scene coordinates; without the reset the legend would scroll and zoom
    // with the picture.
    painter->resetTransform();
    PictureLegend(picture->picture()).paint(*painter, viewport()->rect(), transform().m11());
    painter->restore();
}

} // namespace mapanalyzer
