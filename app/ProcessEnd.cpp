/*
 * Ends main() with its status; on Windows it first flushes the C streams, which TerminateProcess
 * would leave unwritten.
 */
#include "ProcessEnd.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

namespace mapanalyzer {

int endOfMain(int status)
{
#ifdef _WIN32
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
#endif
    return status;
}

} // namespace mapanalyzer
