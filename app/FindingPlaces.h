#pragma once
#include "analysis/Finding.h"
#include "analysis/FindingLinks.h"
#include "FindingNodes.h"
#include "analysis/ReportTree.h"

#include <QString>

#include <string>
#include <unordered_map>
#include <vector>

namespace mapanalyzer {

// A run's findings tied to the report tree's lines: what a line involves and where that is.
class FindingPlaces {
public:
    using NodeId = mapanalyzer::ReportTree::NodeId;

    FindingPlaces() = default;
    // `mapFile` names the map in the places ("map.conf: строка 12, столбец 5").
    FindingPlaces(const mapanalyzer::ReportTree &tree, std::vector<mapanalyzer::Finding> findings,
                  const mapanalyzer::FindingLinks &links, QString mapFile);

    // The primitives and views the findings at or below the line involve, in report order.
    std::vector<mapanalyzer::FindingLocation> locationsAt(const mapanalyzer::ReportTree &tree, NodeId node) const;
    // The places of those locations, one a line; "" for a line that names none.
    QString toolTip(const mapanalyzer::ReportTree &tree, NodeId node) const;
    // The one tag the line shows, or "" when it shows none or several.
    QString tagAt(const mapanalyzer::ReportTree &tree, NodeId node) const;

    // One location as a line of text: view, id, type, tag, position and start tag.
    static QString placeText(const mapanalyzer::FindingLocation &at, const QString &mapFile);

private:
    std::vector<mapanalyzer::Finding> findings_;
    mapanalyzer::FindingNodes nodes_;
    std::unordered_map<NodeId, std::string> tagLines_; // the inventory's duplicate-tag headings
    QString mapFile_;
};

} // namespace mapanalyzer
