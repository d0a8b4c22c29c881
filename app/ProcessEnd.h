#pragma once

namespace mapanalyzer {

// The status main() returns, once everything of the program's own is destroyed. On Windows the
// process ends here: Qt 6.4 tears down a thread's animation timer after QtCore's thread data
// when the process exits, and that can throw (seen under Wine), so nothing more is run.
int endOfMain(int status);

} // namespace mapanalyzer
