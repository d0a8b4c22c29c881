#include "ProcessEnd.h"
#include "VisualStyle.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <exception>
#include <typeinfo>

namespace {

// An exception that escapes ends the program through std::terminate with the throwing frames
// still on the stack: printed as module+offset, they name the place (addr2line on the module).
[[noreturn]] void printStackAndAbort()
{
    if (std::exception_ptr escaping = std::current_exception()) {
        try {
            std::rethrow_exception(escaping);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "uncaught %s: %s\n", typeid(e).name(), e.what());
        } catch (...) {
            std::fprintf(stderr, "uncaught exception of unknown type\n");
        }
    }
    std::fprintf(stderr, "on thread %lu, stack:\n", GetCurrentThreadId());
    void *frames[62];
    const USHORT count = CaptureStackBackTrace(0, 62, frames, nullptr);
    for (USHORT i = 0; i < count; ++i) {
        HMODULE module = nullptr;
        char name[MAX_PATH] = "?";
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(frames[i]), &module))
            GetModuleFileNameA(module, name, sizeof name);
        std::fprintf(stderr, "  #%u %s+0x%llx\n", unsigned(i), name,
                     static_cast<unsigned long long>(static_cast<char *>(frames[i]) - reinterpret_cast<char *>(module)));
    }
    std::fflush(stderr);
    std::abort();
}

} // namespace
#endif

int main(int argc, char **argv)
{
#ifdef _WIN32
    std::set_terminate(printStackAndAbort);
    // Standard output is a pipe there, fully buffered: what a test printed before its program
    // died would go with it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#endif
    // Test discovery runs the binary outside ctest's environment, and Wine passes no QT_
    // variable on; it must not need a display either.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a console, as under Wine, Qt would tell its warnings and fatal errors to the
    // debugger only: a test program that Qt stops would end without a word.
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
    int status = 0;
    {
        QApplication app(argc, argv);
        mapanalyzer::applyVisualStyle(app);
        // What the window remembers (the save dialogs' folders) goes to a folder of the run's own,
        // never to the user's settings.
        QTemporaryDir settings;
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    return mapanalyzer::endOfMain(status);
}
