#pragma once
#include <algorithm>
#include <string>
#include <vector>

namespace mapanalyzer {

// The plain-text log that walks and inventories append to; never cleared while a session lives.
class HiddenLog {
public:
    HiddenLog() : lines_{"mmo1"} {}
    void add(std::string line) { lines_.push_back(std::move(line)); }
    const std::vector<std::string> &lines() const { return lines_; }
    std::size_t size() const { return lines_.size(); }
    // Takes back the lines from `size` on: a run that was cancelled leaves none.
    void truncate(std::size_t size) { lines_.resize(std::min(size, lines_.size())); }

private:
    std::vector<std::string> lines_;
};

} // namespace mapanalyzer
