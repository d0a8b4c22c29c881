#pragma once

namespace mapanalyzer {

// The help's prose before and after the options; the options' own lines come from the
// option table in CommandLine.cpp.
inline constexpr const char *kUsageIntro = R"usage(Usage: mapcheck [OPTIONS] [FILE...]
       mapcheck diff [OPTIONS] OLD NEW    what changed between two maps (see mapcheck diff --help)

Analyses map files as the window's "Выполнить" does and prints the report.
FILE defaults to ..\settings\map.conf (a backslash separates folders); "-" reads one map
from standard input. Several files are analysed in parallel, each on its own, and reported
in the order given; a map that fails does not stop the others. Names of a file already
named (./map.conf after map.conf) are skipped: the file runs once.

Options (an option's value may also follow "=", as in --format=json):
)usage";

inline constexpr const char *kUsageNotes = R"usage(
A run that finds faulty view references backs the map up to the folder "backup" beside it
(a new file, never one replaced) and saves the repaired map, as the window does; --dry-run
prevents it. A read-only map (not writable for this user, or without any write permission
bit) is never changed: it is analysed as with --dry-run, and standard error says so. A map
that is not well-formed XML is neither analysed nor changed: the message gives the line and
column of the fault.

)usage";

// The exit status's 1 and 2, after the words on 0 that the rule registry gives.
inline constexpr const char *kUsageExitStatus = R"usage(1 it completed with findings; 2 it could not complete, an option was wrong, or the output
could not be written (the message goes to standard error; a missing file gives
"Файл карты не найден"). With several maps, the worst of them.
)usage";

} // namespace mapanalyzer
