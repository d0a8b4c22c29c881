#pragma once

namespace mapanalyzer {

// Makes the command line and standard output the same on every system: on Windows argv is
// replaced by the UTF-8 form of the wide command line (the ANSI code page would lose Cyrillic
// names) and standard output writes its bytes as they are (no CR before LF), so reports are
// byte for byte those of Linux. Call after the QCoreApplication is made; nothing on Linux.
void setUpConsole(int &argc, char **&argv);

} // namespace mapanalyzer
