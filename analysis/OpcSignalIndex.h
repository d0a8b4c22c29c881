#pragma once
#include "analysis/Finding.h"
#include "map/Guid.h"

#include <cstdint>
#include <string_view>

#include <string>
#include <unordered_map>
#include <vector>

namespace mapanalyzer {

// One use of a signal (tag text) by a primitive.
struct SignalUse {
    Guid type;
    std::string typeName;
    std::string view;
    std::string objectId;
    std::int32_t x = 0;
    std::int32_t y = 0;
    SourcePlace place;
};

// Where the primitive behind a use stands: its id, its position and its start tag.
struct SignalSite {
    std::string_view objectId;
    std::int32_t x = 0;
    std::int32_t y = 0;
    SourcePlace place;
};

// Signal name (tag text with the full tag GUID) to the primitives that use it.
class OpcSignalIndex {
public:
    // One use per tag text of a primitive, in tag order.
    void add(const Guid &type, const std::vector<std::string> &tags, const std::string &vid,
             const SignalSite &site = {});

    // Signals in the order they were first met.
    const std::vector<std::string> &signalNames() const { return order_; }
    const std::vector<SignalUse> &uses(const std::string &signal) const;
    std::size_t size() const { return order_.size(); }

private:
    std::vector<std::string> order_;
    std::unordered_map<std::string, std::vector<SignalUse>> uses_;
};

} // namespace mapanalyzer
