#include "analysis/ViewList.h"

namespace mapanalyzer {

ViewList::Index ViewList::add(std::string name, std::string fullName, std::string id)
{
    TContainer view;
    view.FName = std::move(name);
    view.FFullName = std::move(fullName);
    view.ID = std::move(id);
    views_.push_back(std::move(view));
    return static_cast<Index>(views_.size() - 1);
}

} // namespace mapanalyzer
