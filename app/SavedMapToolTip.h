#pragma once
#include "session/AnalysisSession.h"

namespace mapanalyzer {

// After a clean-up that saved the map, its section line in `tree` tells where the map was saved
// and where its backup was written.
void describeSave(ReportTree &tree, const RunResult &result);

} // namespace mapanalyzer
