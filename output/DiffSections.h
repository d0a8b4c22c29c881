#pragma once

namespace mapanalyzer {

// Which parts of a comparison a writer shows (`mapcheck diff --only`).
struct DiffSections {
    bool views = true;
    bool primitives = true;
    bool findings = true;
};

} // namespace mapanalyzer
