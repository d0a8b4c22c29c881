/*
 * Turns a map comparison into coloured marks on one view's picture. changeMarks picks the
 * primitive changes whose view name matches and reduces each to a kind and one or two rectangles,
 * and the drawing helpers put those on the scene. widen and addTo both call it with the picture's
 * name and marker radius, so the bounds grow round the same marks that get drawn. Marks are worked
 * out afresh on each call; the overlay holds nothing but the shared comparison.
 */
#include "ChangeOverlay.h"

#include "ViewPicture.h"
#include "ViewScene.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QLineF>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace mapanalyzer {

namespace {

QRectF boxOf(const FindingLocation &at, double markerRadius, bool &marker)
{
    // A missing size counts as 0, so a box needs both sides present and positive; this is what
    // allows the plain dereferences at the end.
    marker = !(at.width.value_or(0) > 0 && at.height.value_or(0) > 0);
    if (marker)
        return QRectF(at.x - markerRadius, at.y - markerRadius, 2 * markerRadius, 2 * markerRadius);
    return QRectF(at.x, at.y, *at.width, *at.height);
}

QPen cosmeticPen(const QColor &colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(colour, width, style);
    // A cosmetic pen keeps its width in screen pixels at any zoom, so outlines neither vanish nor
    // swell.
    pen.setCosmetic(true);
    return pen;
}

QAbstractGraphicsShapeItem *addShape(ViewScene &scene, const QRectF &box, bool marker)
{
    QAbstractGraphicsShapeItem *shape = nullptr;
    if (marker)
        shape = scene.addEllipse(box);
    else
        shape = scene.addRect(box);
    shape->setZValue(2.5); // above the primitives, below the badges' counts
    return shape;
}

// A line from the old place's centre to the new one's, its head at the new end.
void addArrow(ViewScene &scene, const QLineF &line, double head)
{
    // Two equal centres give no direction for a head; the dashed old outline then stands alone.
    if (line.length() <= 0)
        return;
    QGraphicsLineItem *shaft = scene.addLine(line, cosmeticPen(ChangeColours::moved, 2));
    shaft->setZValue(2.5);
    // The head is built from the reversed line, whose start is the tip: setLength and setAngle
    // keep the start fixed, so both sides leave from there. For an arrow pointing right, back has
    // angle 180 and the sides 205 and 155.
    const QLineF back = QLineF(line.p2(), line.p1());
    QLineF left = back, right = back;
    left.setLength(head);
    right.setLength(head);
    left.setAngle(back.angle() + 25);
    right.setAngle(back.angle() - 25);
    QGraphicsPolygonItem *tip = scene.addPolygon(QPolygonF({line.p2(), left.p2(), right.p2()}),
                                                 cosmeticPen(ChangeColours::moved, 1), ChangeColours::moved);
    tip->setZValue(2.5);
}

void addMark(ViewScene &scene, const ChangeMark &mark, double head)
{
    switch (mark.kind) {
    case ChangeMark::Kind::Added:
        addShape(scene, mark.box, mark.marker)->setPen(cosmeticPen(ChangeColours::added, 3));
        break;
    case ChangeMark::Kind::Rebound:
        addShape(scene, mark.box, mark.marker)->setPen(cosmeticPen(ChangeColours::rebound, 3));
        break;
    case ChangeMark::Kind::Removed: {
        QAbstractGraphicsShapeItem *ghost = addShape(scene, mark.box, mark.marker);
        ghost->setPen(cosmeticPen(ChangeColours::removed, 2));
        ghost->setBrush(ChangeColours::removedFill);
        break;
    }
    case ChangeMark::Kind::Moved:
        addShape(scene, mark.from, mark.marker)->setPen(cosmeticPen(ChangeColours::moved, 2, Qt::DashLine));
        addArrow(scene, QLineF(mark.from.center(), mark.box.center()), head);
        break;
    }
}

} // namespace

std::vector<ChangeMark> changeMarks(const MapComparison &comparison, const QString &viewName, double markerRadius)
{
    using Kind = PrimitiveChangeKind;
    std::vector<ChangeMark> marks;
    const std::string view = viewName.toStdString();
    for (const PrimitiveChange &c : comparison.primitives) {
        if (c.view != view)
            continue;
        ChangeMark mark;
        // Removed goes first because it reads only the old state; the lines after this branch
        // dereference the new one.
        if (c.has(Kind::Removed)) {
            mark.kind = ChangeMark::Kind::Removed;
            mark.box = boxOf(c.before->where, markerRadius, mark.marker);
            marks.push_back(mark);
            continue;
        }
        mark.box = boxOf(c.after->where, markerRadius, mark.marker);
        // Come from another view, it is new on this one.
        if (c.has(Kind::Added) || c.has(Kind::ChangedView)) {
            mark.kind = ChangeMark::Kind::Added;
            marks.push_back(mark);
            continue;
        }
        // Not exclusive with the next test: a primitive both moved and rebound yields two marks.
        // The copy leaves mark without an old place for the second one.
        if (c.has(Kind::Moved) || c.has(Kind::Resized)) {
            ChangeMark moved = mark;
            moved.kind = ChangeMark::Kind::Moved;
            bool oldMarker = false;
            moved.from = boxOf(c.before->where, markerRadius, oldMarker);
            marks.push_back(moved);
        }
        if (c.has(Kind::Rebound) || c.has(Kind::Retyped) || c.has(Kind::LinksChanged)) {
            mark.kind = ChangeMark::Kind::Rebound;
            marks.push_back(mark);
        }
    }
    return marks;
}

void ChangeOverlay::widen(ViewPicture &picture) const
{
    // Ghosts and old outlines may lie outside what the newer map's primitives cover.
    const double margin = std::max(picture.bounds.width(), picture.bounds.height()) * 0.03;
    // Starts null, and uniting with a null rectangle gives the other one, so the origin is not
    // drawn in by accident.
    QRectF marked;
    for (const ChangeMark &mark : changeMarks(*comparison_, picture.viewName, picture.markerRadius))
        marked |= mark.kind == ChangeMark::Kind::Moved ? (mark.box | mark.from) : mark.box;
    // The margin is 3% of the longer side before widening: a 1000 by 600 picture leaves 30 units
    // round the marks. With no marks the bounds stay as they were.
    if (!marked.isNull())
        picture.bounds |= marked.adjusted(-margin, -margin, margin, margin);
}

void ChangeOverlay::addTo(ViewScene &scene) const
{
    const ViewPicture &picture = scene.picture();
    // The badge radius serves as the length of the arrow heads, so they scale with the picture's
    // other signs.
    for (const ChangeMark &mark : changeMarks(*comparison_, picture.viewName, picture.markerRadius))
        addMark(scene, mark, picture.badgeRadius);
}

} // namespace mapanalyzer
