/*
 * Appends views to the flat list and returns their positions; a reference from at() may not
 * survive the next add.
 */
#include "analysis/ViewList.h"

namespace mapanalyzer {

ViewList::Index ViewList::add(std::string name, std::string fullName, std::string id)
{
    ViewRecord view;
    view.name = std::move(name);
    view.fullName = std::move(fullName);
    view.id = std::move(id);
    views_.push_back(std::move(view));
    return static_cast<Index>(views_.size() - 1);
}

} // namespace mapanalyzer
