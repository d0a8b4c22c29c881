#pragma once
#include <string_view>

namespace mapanalyzer {

// The HTML report's own style and script. The script renders each map's findings a page at a
// time from the map's data element, sorts and filters over all of them, opens report tree
// branches on demand, and keeps the table's view in the address's fragment
// (#sort=view&dir=desc&rule=stacked-primitives&view=..&q=..&page=3, with map=N for one map of
// several), so that a view can be shared.
std::string_view htmlPageStyle();
std::string_view htmlPageScript();

} // namespace mapanalyzer
