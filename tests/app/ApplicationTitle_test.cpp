/*
 * Runs a table of program paths through ApplicationTitle and compares each whole result with the
 * expected title, adding the path to the failure message so a bad row names itself.
 */
#include "ApplicationTitle.h"

#include <gtest/gtest.h>

namespace {

TEST(ApplicationTitle, ProgramNameCutAtFirstDotWithCapitalFirstLetter)
{
    const struct {
        const char *program;
        const char *title;
    } cases[] = {
        {"/usr/local/bin/mapanalyzer", "Mapanalyzer"},
        {"C:/Tools/MapAnalyzer.exe", "Mapanalyzer"},
        {"/opt/MAPANALYZER", "Mapanalyzer"},
        {"/opt/map.analyzer.bin", "Map"},
        {"/opt/.hidden", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ApplicationTitle(QString::fromUtf8(c.program)), QString::fromUtf8(c.title)) << c.program;
}

} // namespace
