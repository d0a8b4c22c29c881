#pragma once
#include "analysis/Finding.h"
#include "map/Guid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mapanalyzer {

// One view (Container) of the map as the walk saw it.
struct ViewRecord {
    std::string fullName;
    std::string name;
    std::string id;
    std::vector<std::string> linkedViews; // view references of its objects with a Notification
    std::vector<Guid> objectTypes;              // type (or subtype) of every object on it, nested ones too
    std::vector<std::uint32_t> subViews;           // sub-views, in document order
    SourcePlace place;                       // its start tag in the map as read
};

// The view tree, stored flat so that deep nesting costs no recursion; view 0 is the root.
class ViewList {
public:
    using Index = std::uint32_t;
    Index add(std::string name, std::string fullName, std::string id);
    ViewRecord &at(Index i) { return views_[i]; }
    const ViewRecord &at(Index i) const { return views_[i]; }
    std::size_t size() const { return views_.size(); }
    bool empty() const { return views_.empty(); }

private:
    std::vector<ViewRecord> views_;
};

} // namespace mapanalyzer
