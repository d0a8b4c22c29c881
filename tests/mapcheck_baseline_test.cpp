// Findings located in the map file and a baseline used across edits, through mapcheck.
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include "bench/MapGenerator.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;
using Strings = std::vector<std::string>;

QString q(const std::string &text) { return QString::fromStdString(text); }

Strings linesOf(const std::string &text)
{
    Strings lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The map with a primitive "c" whose tag is given, and `padding` before the primitives.
std::string doors(const std::string &cTag, const std::string &padding = "")
{
    return mapXml(padding + object({.type = kDoor, .tag = "DA.A", .x = 1, .y = 1, .id = "a"})
                  + object({.type = kDoor, .tag = "DA.A", .x = 2, .y = 2, .id = "b"})
                  + object({.type = kDoor, .tag = cTag, .x = 3, .y = 3, .id = "c"})
                  + object({.type = kLamp, .tag = "DA.E", .x = 5, .y = 5, .id = "e"})
                  + object({.type = kLamp, .tag = "DA.F", .x = 5, .y = 5, .id = "f"}));
}

TEST(MapcheckBaseline, OnlyFindingsMissingFromTheBaselineCount)
{
    QTemporaryDir dir;
    const QString map = q(writeFile(dir, "map.conf", doors("DA.B")));
    const QString baseline = dir.filePath("accepted.baseline");
    const CliRun written = runMapcheck({"--dry-run", "--write-baseline", baseline, map});
    EXPECT_EQ(written.exitCode, 1) << written.err;
    ASSERT_TRUE(QFile::exists(baseline)) << written.err;

    struct Case {
        const char *name;
        std::string map;
        int exitCode;
        Strings newObjects; // the objects of the findings marked new
    } cases[] = {
        {"unchanged", doors("DA.B"), 0, {}},
        {"lines moved", doors("DA.B", "<!-- moved\n\n\n-->\n"), 0, {}},
        {"one tag changed", doors("DA.A"), 1, {"c"}},
    };
    const std::regex lineForm(R"(^(.+?):(\d+):(\d+): warning: .+ \(view .*?, object ([^,)]*)(, tag .*)?\) \((new|known)\) \[[a-z-]+\]$)");
    for (const Case &c : cases) {
        writeFile(dir, "map.conf", c.map);
        const CliRun lines = runMapcheck({"--dry-run", "--format=lines", "--baseline", baseline, map});
        EXPECT_EQ(lines.exitCode, c.exitCode) << c.name << "\n" << lines.out << lines.err;
        Strings marked;
        for (const std::string &line : linesOf(lines.out)) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, lineForm)) << c.name << ": " << line;
            if (m[6] == "new")
                marked.push_back(m[4]);
        }
        EXPECT_EQ(marked, c.newObjects) << c.name << "\n" << lines.out;

        const QJsonObject sarif = QJsonDocument::fromJson(QByteArray::fromStdString(
            runMapcheck({"--dry-run", "--format=sarif", "--baseline", baseline, map}).out)).object();
        int newResults = 0;
        for (const QJsonValue &result : sarif["runs"][0]["results"].toArray())
            newResults += result["baselineState"].toString() == "new";
        EXPECT_EQ(newResults, static_cast<int>(c.newObjects.size())) << c.name;
    }
}

// Every place a finding names holds that object's start tag, carrying its id.
void expectPlacesHoldTheirObjects(const QString &map)
{
    QFile file(map);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Strings mapLines = linesOf(file.readAll().toStdString());
    const CliRun run = runMapcheck({"--dry-run", "--format=lines", map});
    ASSERT_EQ(run.exitCode, 1) << run.err;
    const std::regex form(R"(^(.+?):(\d+):(\d+): warning: .+ \(view .*?(, object ([^,)]*))?(, tag .*)?\) \[[a-z-]+\]$)");
    const Strings printed = linesOf(run.out);
    ASSERT_FALSE(printed.empty());
    for (const std::string &line : printed) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, form)) << line;
        const std::size_t number = std::stoul(m[2]);
        const std::size_t column = std::stoul(m[3]);
        ASSERT_LE(number, mapLines.size()) << line;
        const std::string &text = mapLines[number - 1];
        ASSERT_LT(column - 1, text.size()) << line;
        const std::string tag = m[4].matched ? "<Object" : "<Container";
        EXPECT_EQ(text.compare(column - 1, tag.size(), tag), 0) << line << "\n" << text;
        if (m[4].matched)
            EXPECT_NE(text.find("id=\"" + m[5].str() + "\"", column - 1), std::string::npos) << line << "\n" << text;
    }
}

TEST(MapcheckBaseline, PlacesHoldTheirObjects)
{
    QTemporaryDir dir;
    const QString sample = dir.filePath("sample.conf");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MAPANALYZER_SAMPLES "/settings/map.conf"), sample));
    expectPlacesHoldTheirObjects(sample);

    bench::MapGenParams params;
    params.seed = 5;
    params.primitives = 2000;
    params.views = 20;
    std::string generated;
    bench::writeMap(params, [&generated](std::string_view piece) { generated += piece; });
    expectPlacesHoldTheirObjects(q(writeFile(dir, "generated.conf", generated)));
}

} // namespace
} // namespace mapanalyzer
