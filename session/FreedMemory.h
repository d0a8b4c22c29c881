#pragma once

namespace mapanalyzer {

// Hands memory freed by the process back to the system where the C library keeps it for
// reuse (glibc keeps the freed pages of a large report mapped, in each thread's arena): without
// it the process stays as large as its largest run after a small one replaced it, and a call
// of many maps as large as its threads' largest runs together. Nothing elsewhere.
void returnFreedMemory();

} // namespace mapanalyzer
