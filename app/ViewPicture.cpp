#include "ViewPicture.h"

#include "FindingPlaces.h"
#include "analysis/MapSnapshot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace mapanalyzer {

using mapanalyzer::MapSnapshot;

namespace {

QString labelOf(const mapanalyzer::FindingLocation &at, const std::vector<std::string_view> &tags)
{
    QString label = QString::fromUtf8((at.typeName.empty() ? at.typeGuid : at.typeName).view());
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
    // Up and left of the spot, clear of a marker standing on it, as wide as its count.
    const double width = badgeRadius * (1.2 + 0.75 * stack.badgeText().size());
    return QRectF(stack.at.x() - 0.2 * badgeRadius - width, stack.at.y() - 2.2 * badgeRadius, width, 2 * badgeRadius);
}

QString ViewPicture::label(const PictureItem &item) const
{
    return labelOf(snapshot->location(view, item.index), snapshot->tags(view, item.index));
}

QString ViewPicture::details(const PictureItem &item) const
{
    return FindingPlaces::placeText(snapshot->location(view, item.index), mapFile);
}

QRectF ViewPicture::ringBox(const PictureItem &item) const
{
    // Around the item, so that a large one is circled too, not covered.
    const QPointF c = item.box.center();
    const double r = std::max(ringRadius, std::hypot(item.box.width(), item.box.height()) / 2 + ringRadius / 3);
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

namespace {

using mapanalyzer::FindingLocation;

// What a finding names each primitive of the view by: its index, or none. Places are looked
// up in one pass, so that a large view with many findings costs no more than a small one.
std::vector<const FindingLocation *> matchHighlighted(const MapSnapshot &snapshot, std::size_t view,
                                                      const std::vector<FindingLocation> &primitives,
                                                      std::span<const FindingLocation> highlighted)
{
    std::vector<const FindingLocation *> marked(primitives.size(), nullptr);
    const QString name = QString::fromUtf8(snapshot.viewName(view));
    std::unordered_map<std::uint64_t, std::size_t> byPlace;
    const auto key = [](const mapanalyzer::SourcePlace &p) { return (std::uint64_t{p.line} << 32) | p.column; };
    for (std::size_t i = 0; i < primitives.size(); ++i)
        if (primitives[i].place.known())
            byPlace.emplace(key(primitives[i].place), i);
    for (const FindingLocation &at : highlighted) {
        if (at.kind != FindingLocation::Kind::Primitive || QString::fromUtf8(at.viewPath.view()) != name)
            continue;
        std::optional<std::size_t> i;
        if (const auto it = byPlace.find(key(at.place)); at.place.known() && it != byPlace.end())
            i = it->second;
        else
            i = snapshot.find(view, at);
        if (i && !marked[*i])
            marked[*i] = &at;
    }
    return marked;
}

QRectF extentOf(const std::vector<FindingLocation> &primitives)
{
    QRectF extent;
    for (const auto &p : primitives)
        extent |= boxOf(p).adjusted(0, 0, 1, 1);
    return extent;
}

std::vector<FindingLocation> primitivesOf(const MapSnapshot &snapshot, std::size_t view)
{
    std::vector<FindingLocation> primitives;
    primitives.reserve(snapshot.primitiveCount(view));
    for (std::size_t i = 0; i < snapshot.primitiveCount(view); ++i)
        primitives.push_back(snapshot.location(view, i));
    return primitives;
}

// A view named as a whole is a sub-view its parent does not link to: outlined on the parent
// where its primitives lie, and on itself as a whole. A sub-view has no place of its own on
// the map, so the area its primitives take stands for it.
std::vector<PictureOutline> missingLinks(const MapSnapshot &snapshot, std::size_t view, const QRectF &extent,
                                         std::span<const FindingLocation> highlighted, double margin)
{
    static const std::string kSeparator = " : ";
    const std::string name(snapshot.viewName(view));
    std::vector<PictureOutline> outlines;
    for (const FindingLocation &at : highlighted) {
        if (at.kind != FindingLocation::Kind::View || at.viewPath == name)
            continue;
        const std::string_view path = at.viewPath;
        if (path.starts_with(name + kSeparator)) {
            const std::string sub(path.substr(name.size() + kSeparator.size()));
            QRectF area = extent;
            if (const auto v = snapshot.findView(at.viewPath); v && snapshot.primitiveCount(*v) > 0)
                area = extentOf(primitivesOf(snapshot, *v));
            outlines.push_back({area.adjusted(-margin, -margin, margin, margin),
                                QStringLiteral("Подвид «%1»: нет ссылки с этого вида").arg(QString::fromStdString(sub))});
        } else if (name.starts_with(at.viewPath + std::string(kSeparator))) {
            outlines.push_back({extent.adjusted(-margin, -margin, margin, margin), QStringLiteral("Нет ссылки на этот вид с вида «%1»").arg(QString::fromUtf8(at.viewPath.view()))});
        }
    }
    return outlines;
}

QString captionOf(const FindingLocation &at)
{
    if (!at.tag.empty())
        return QString::fromUtf8(at.tag.view());
    return QString::fromUtf8((at.typeName.empty() ? at.typeGuid : at.typeName).view());
}

} // namespace

ViewPicture makeViewPicture(const MapSnapshot &snapshot, std::size_t view,
                            std::span<const mapanalyzer::FindingLocation> highlighted, const QString &mapFile)
{
    ViewPicture picture;
    picture.viewName = QString::fromUtf8(snapshot.viewName(view));
    picture.snapshot = &snapshot;
    picture.view = view;
    picture.mapFile = mapFile;
    const std::vector<FindingLocation> primitives = primitivesOf(snapshot, view);
    const std::vector<const FindingLocation *> marked = matchHighlighted(snapshot, view, primitives, highlighted);

    // The scale of the drawing's furniture follows the view's extent.
    QRectF extent = extentOf(primitives);
    const double size = std::max({extent.width(), extent.height(), 100.0});
    if (extent.isEmpty())
        extent = QRectF(0, 0, size, size);
    picture.markerRadius = size / 160;
    picture.badgeRadius = size / 70;
    picture.ringRadius = size / 35;

    std::map<std::pair<int, int>, PictureStack> stacks;
    picture.items.reserve(primitives.size());
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        const auto &p = primitives[i];
        PictureItem item;
        item.at = QPointF(p.x, p.y);
        item.box = boxOf(p);
        item.marker = item.box.isEmpty();
        if (item.marker)
            item.box = QRectF(p.x - picture.markerRadius, p.y - picture.markerRadius, 2 * picture.markerRadius,
                              2 * picture.markerRadius);
        item.highlighted = marked[i] != nullptr;
        item.index = i;
        if (item.highlighted)
            item.caption = captionOf(*marked[i]);
        picture.highlightedCount += item.highlighted;
        PictureStack &stack = stacks[{p.x, p.y}];
        stack.at = item.at;
        ++stack.count;
        stack.highlighted = stack.highlighted || item.highlighted;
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
        if (stack.count > 1)
            picture.stacks.push_back(stack);
    // Clear of the primitives at the edge of the area, so that the frame hides none of them.
    picture.outlines = missingLinks(snapshot, view, extent, highlighted, picture.badgeRadius);

    QRectF bounds;
    for (const PictureItem &item : picture.items)
        bounds |= item.highlighted ? (item.box | picture.ringBox(item)) : item.box;
    for (const PictureStack &stack : picture.stacks)
        bounds |= picture.badgeBox(stack);
    for (const PictureOutline &outline : picture.outlines)
        bounds |= outline.box;
    if (bounds.isEmpty())
        bounds = QRectF(0, 0, size, size);
    const double margin = size * 0.03;
    picture.bounds = bounds.adjusted(-margin, -margin, margin, margin);
    return picture;
}

} // namespace mapanalyzer
