#include "ViewPicture.h"

#include "FindingPlaces.h"
#include "analysis/MapSnapshot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

using mapanalyzer::MapSnapshot;

namespace {

QString labelOf(const mapanalyzer::FindingLocation &at, const std::vector<std::string_view> &tags)
{
    QString label = QString::fromStdString(at.typeName.empty() ? at.typeGuid : at.typeName);
    for (std::string_view tag : tags)
        if (!tag.empty())
            label += QStringLiteral(" · ") + QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size()));
    return label;
}

// The drawn box before stacking: the Rect's size, or none for a marker.
QRectF boxOf(const mapanalyzer::FindingLocation &at)
{
    const bool sized = at.width.value_or(0) > 0 && at.height.value_or(0) > 0;
    return QRectF(at.x, at.y, sized ? *at.width : 0, sized ? *at.height : 0);
}

} // namespace

QRectF ViewPicture::badgeBox(const PictureStack &stack) const
{
    // Up and left of the spot, clear of a marker standing on it.
    return QRectF(stack.at.x() - 2.2 * badgeRadius, stack.at.y() - 2.2 * badgeRadius, 2 * badgeRadius, 2 * badgeRadius);
}

QRectF ViewPicture::ringBox(const PictureItem &item) const
{
    // Around the item, so that a large one is circled too, not covered.
    const QPointF c = item.box.center();
    const double r = std::max(ringRadius, std::hypot(item.box.width(), item.box.height()) / 2 + ringRadius / 3);
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

ViewPicture makeViewPicture(const MapSnapshot &snapshot, std::size_t view,
                            std::span<const mapanalyzer::FindingLocation> highlighted, const QString &mapFile)
{
    ViewPicture picture;
    picture.viewName = QString::fromUtf8(snapshot.viewName(view));
    std::vector<mapanalyzer::FindingLocation> primitives;
    for (std::size_t i = 0; i < snapshot.primitiveCount(view); ++i)
        primitives.push_back(snapshot.location(view, i));

    std::vector<bool> marked(primitives.size(), false);
    for (const auto &at : highlighted)
        if (const auto i = snapshot.find(view, at))
            marked[*i] = true;

    // The scale of the drawing's furniture follows the view's extent.
    QRectF extent;
    for (const auto &p : primitives)
        extent |= boxOf(p).adjusted(0, 0, 1, 1);
    const double size = std::max({extent.width(), extent.height(), 100.0});
    picture.markerRadius = size / 160;
    picture.badgeRadius = size / 70;
    picture.ringRadius = size / 35;
    const double stackStep = size / 220;

    std::map<std::pair<int, int>, int> atSpot;
    for (const auto &p : primitives)
        ++atSpot[{p.x, p.y}];
    std::map<std::pair<int, int>, int> placed;
    std::map<std::pair<int, int>, PictureStack> stacks;

    for (std::size_t i = 0; i < primitives.size(); ++i) {
        const auto &p = primitives[i];
        const std::pair<int, int> spot{p.x, p.y};
        const int depth = placed[spot]++;
        PictureItem item;
        item.at = QPointF(p.x, p.y);
        item.box = boxOf(p);
        item.marker = item.box.isEmpty();
        if (item.marker)
            item.box = QRectF(p.x - picture.markerRadius, p.y - picture.markerRadius, 2 * picture.markerRadius,
                              2 * picture.markerRadius);
        item.box.translate(depth * stackStep, depth * stackStep);
        item.highlighted = marked[i];
        item.label = labelOf(p, snapshot.tags(view, i));
        item.details = FindingPlaces::placeText(p, mapFile);
        picture.highlightedCount += item.highlighted;
        if (atSpot[spot] > 1) {
            PictureStack &stack = stacks[spot];
            stack.at = item.at;
            stack.count = atSpot[spot];
            stack.highlighted = stack.highlighted || item.highlighted;
        }
        picture.items.push_back(std::move(item));
    }
    // Small ones above large ones, so that a panel never hides what lies on it; the
    // highlighted above all.
    std::stable_sort(picture.items.begin(), picture.items.end(), [](const PictureItem &a, const PictureItem &b) {
        if (a.highlighted != b.highlighted)
            return b.highlighted;
        return a.box.width() * a.box.height() > b.box.width() * b.box.height();
    });
    for (auto &[spot, stack] : stacks)
        picture.stacks.push_back(stack);

    QRectF bounds;
    for (const PictureItem &item : picture.items)
        bounds |= item.highlighted ? (item.box | picture.ringBox(item)) : item.box;
    for (const PictureStack &stack : picture.stacks)
        bounds |= picture.badgeBox(stack);
    if (bounds.isEmpty())
        bounds = QRectF(0, 0, size, size);
    const double margin = size * 0.03;
    picture.bounds = bounds.adjusted(-margin, -margin, margin, margin);
    return picture;
}
