/*
 * Rebuilds argc and argv on Windows from Qt's list of arguments and sets standard output up for
 * raw UTF-8 bytes; on other systems it changes nothing.
 */
#include "cli/ConsoleSetup.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <QByteArrayList>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <vector>
#include <windows.h>
#endif

namespace mapanalyzer {

void setUpConsole(int &argc, char **&argv)
{
#ifdef Q_OS_WIN
    // Static because argv points into these two after the return; calling again would leave
    // earlier copies of argv dangling.
    static QByteArrayList utf8;
    static std::vector<char *> pointers;
    utf8.clear();
    pointers.clear();
    for (const QString &argument : QCoreApplication::arguments())
        utf8.append(argument.toUtf8());
    for (QByteArray &argument : utf8)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(utf8.size());
    argv = pointers.data();
    ::SetConsoleOutputCP(CP_UTF8);
    ::_setmode(::_fileno(stdout), _O_BINARY);
#else
    (void)argc;
    (void)argv;
#endif
}

} // namespace mapanalyzer
