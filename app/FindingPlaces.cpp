/*
 * Turns a report tree node into the places its findings name, and those into tooltip text or a
 * single tag. The shared step is locationsAt: toolTip formats its result through placeText, while
 * tagAt reduces it to distinct tags. Callers pass the tree on each call, and its node ids must
 * match those of the tree given to the constructor.
 */
#include "FindingPlaces.h"

#include <QStringList>

#include <set>
#include <string>

namespace mapanalyzer {

using mapanalyzer::Finding;
using mapanalyzer::FindingLocation;
using mapanalyzer::ReportTree;

namespace {

// More places than this make a tooltip taller than a screen.
constexpr std::size_t kToolTipPlaces = 12;

QString q(std::string_view text)
{
    return QString::fromUtf8(text);
}

} // namespace

FindingPlaces::FindingPlaces(const ReportTree &tree, std::vector<Finding> findings, const FindingLinks &links,
                             QString mapFile)
    : findings_(std::move(findings)), nodes_(tree, links), tagLines_(links.tagLines.begin(), links.tagLines.end()),
      mapFile_(std::move(mapFile))
{
}

std::vector<FindingLocation> FindingPlaces::locationsAt(const ReportTree &tree, NodeId node) const
{
    std::vector<FindingLocation> out;
    // The values are indices into findings_, so that vector must keep the order the links were
    // built against. Nothing is deduplicated: a place named by two findings appears twice.
    for (std::uint32_t f : nodes_.under(tree, node))
        out.insert(out.end(), findings_[f].locations.begin(), findings_[f].locations.end());
    return out;
}

QString FindingPlaces::placeText(const FindingLocation &at, const QString &mapFile)
{
    QStringList parts;
    parts << QStringLiteral("Вид: ") + q(at.viewPath);
    if (at.kind == FindingLocation::Kind::View) {
        if (!at.objectId.empty())
            parts << QStringLiteral("id: ") + q(at.objectId);
    } else {
        parts << QStringLiteral("ObjectID: ") + (at.objectId.empty() ? QStringLiteral("—") : q(at.objectId));
        // A named type reads "Name {guid}", an unnamed one just its guid.
        parts << QStringLiteral("Тип: ") + (at.typeName.empty() ? q(at.typeGuid) : q(at.typeName) + QStringLiteral(" {")
                                                                                     + q(at.typeGuid) + QLatin1Char('}'));
        if (!at.tag.empty())
            parts << QStringLiteral("Тег: ") + q(at.tag);
        QString position = QStringLiteral("X: %1, Y: %2").arg(at.x).arg(at.y);
        // One known dimension is enough: width 40 without a height gives "40 × 0".
        if (at.width || at.height)
            position += QStringLiteral(", %1 × %2").arg(at.width.value_or(0)).arg(at.height.value_or(0));
        parts << position;
    }
    if (at.place.known())
        parts << QStringLiteral("%1: строка %2, столбец %3").arg(mapFile).arg(at.place.line).arg(at.place.column);
    return parts.join(QStringLiteral(" · "));
}

QString FindingPlaces::toolTip(const ReportTree &tree, NodeId node) const
{
    const std::vector<FindingLocation> places = locationsAt(tree, node);
    QStringList lines;
    for (std::size_t i = 0; i < places.size() && i < kToolTipPlaces; ++i)
        lines << placeText(places[i], mapFile_);
    // With 15 places, 12 are listed and this line says 3 more.
    if (places.size() > kToolTipPlaces)
        lines << QStringLiteral("… и ещё %1").arg(places.size() - kToolTipPlaces);
    return lines.join(QLatin1Char('\n'));
}

QString FindingPlaces::tagAt(const ReportTree &tree, NodeId node) const
{
    if (node == ReportTree::kNone)
        return {};
    // A heading's own tag wins, whatever the findings below it name.
    if (const auto heading = tagLines_.find(node); heading != tagLines_.end())
        return q(heading->second);
    // The set folds repeats: "A", "A" yields "A", but "A", "B" yields nothing. An untagged
    // primitive adds an empty entry, so "A" beside it also yields nothing.
    std::set<std::string> tags;
    for (const FindingLocation &at : locationsAt(tree, node))
        if (at.kind == FindingLocation::Kind::Primitive)
            tags.insert(at.tag.str());
    return tags.size() == 1 ? q(*tags.begin()) : QString();
}

} // namespace mapanalyzer
