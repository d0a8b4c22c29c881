// Findings as data: every location names the start tag it came from, in the file as read.
#include "session/AnalysisSession.h"
#include "analysis/MapSnapshot.h"
#include "analysis/rules/DuplicateTagRule.h"
#include "analysis/rules/StackedPrimitivesRule.h"
#include "map/TextLineFile.h"
#include "mapgen/MapGenerator.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;

// The file's lines as text, split at '\n' (a '\r' before it stays, as it does in an editor's
// column count only after the tag).
std::vector<std::string> decodedLines(const std::string &path)
{
    const QByteArray text = TextFile::decode(readAll(path)).text.toUtf8();
    std::vector<std::string> lines;
    for (const QByteArray &line : text.split('\n'))
        lines.push_back(line.toStdString());
    return lines;
}

// The line from the character at 1-based `column` on.
std::string fromColumn(const std::string &line, std::uint32_t column)
{
    std::size_t at = 0;
    for (std::uint32_t c = 1; c < column && at < line.size(); ++c)
        for (++at; at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80;)
            ++at;
    return line.substr(at);
}

// Every location's line holds its element's start tag at its column, with its id; each rule
// has as many findings as its section counts.
void expectLocationsHoldTheirTags(const std::string &path, const RunResult &result)
{
    ASSERT_TRUE(result.completed()) << result.error;
    const std::vector<std::string> lines = decodedLines(path);
    RuleTotals counts;
    for (const Finding &finding : result.findings) {
        counts.add(finding.rule);
        ASSERT_FALSE(finding.locations.empty()) << finding.message;
        for (const FindingLocation &at : finding.locations) {
            ASSERT_TRUE(at.place.known()) << ruleId(finding.rule) << ": " << finding.message;
            ASSERT_LE(at.place.line, lines.size());
            const std::string tag = fromColumn(lines[at.place.line - 1], at.place.column);
            const bool view = at.kind == FindingLocation::Kind::View;
            EXPECT_TRUE(tag.starts_with(view ? "<Container" : "<Object"))
                << ruleId(finding.rule) << " at " << at.place.line << ":" << at.place.column << ": " << tag;
            // A repair cuts an empty id out of the start tag.
            const std::string startTag = tag.substr(0, tag.find('>'));
            const bool idHolds = startTag.find("id=\"" + at.objectId + "\"") != std::string::npos
                || (at.objectId.empty() && startTag.find(" id=") == std::string::npos);
            EXPECT_TRUE(idHolds) << ruleId(finding.rule) << " at " << at.place.line << ":" << at.place.column << ": "
                                 << tag;
        }
    }
    for (const Rule *rule : result.registry)
        EXPECT_EQ(counts[rule], result.findingTotals[rule]) << rule->id;
}

TEST(FindingLocations, SampleMap)
{
    AnalysisSession session(RunOptions{.writeRepairs = false});
    const std::string path = MAPANALYZER_SAMPLES "/settings/map.conf";
    const RunResult result = session.run(path);
    EXPECT_FALSE(result.findings.empty());
    expectLocationsHoldTheirTags(path, result);
}

// Every primitive the view picture and "Где используется" draw from stands at its start tag.
void expectSnapshotHoldsTheirTags(const std::string &path, const RunResult &result)
{
    ASSERT_TRUE(result.snapshot);
    const std::vector<std::string> lines = decodedLines(path);
    const MapSnapshot &snapshot = *result.snapshot;
    for (std::size_t view = 0; view < snapshot.viewCount(); ++view)
        for (std::size_t i = 0; i < snapshot.primitiveCount(view); ++i) {
            const FindingLocation at = snapshot.location(view, i);
            ASSERT_TRUE(at.place.known());
            ASSERT_LE(at.place.line, lines.size());
            const std::string tag = fromColumn(lines[at.place.line - 1], at.place.column);
            ASSERT_TRUE(tag.starts_with("<Object")) << at.place.line << ":" << at.place.column << ": " << tag;
        }
}

// With the repairs written, places are those of the saved map, not of its backup.
TEST(FindingLocations, GeneratedMaps)
{
    int repaired = 0;
    for (const bool writeRepairs : {false, true})
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            mapgen::MapGenParams params = mapgen::randomParams(seed + 300, 800);
            params.dupTags = 0.3;
            params.dupIds = 0.2;
            params.dupPos = 0.2;
            params.badAttached = 0.05;
            params.crlf = seed % 3 == 0;
            params.bom = seed % 4 == 0;
            const std::string path = writeFile(dir, "map.conf", mapgen::generateMap(params));
            AnalysisSession session(RunOptions{.writeRepairs = writeRepairs});
            SCOPED_TRACE("seed " + std::to_string(params.seed) + (writeRepairs ? ", repaired" : ""));
            const RunResult result = session.run(path);
            repaired += result.repairsWritten ? 1 : 0;
            expectLocationsHoldTheirTags(path, result);
            expectSnapshotHoldsTheirTags(path, result);
            if (HasFatalFailure())
                return;
        }
    EXPECT_GT(repaired, 6);
}

// Two doors sharing a tag on line 3, the second after Cyrillic text and an entity: columns
// count characters of the decoded line, whatever the file's encoding.
constexpr const char *kTwoDoors =
    "<?xml version=\"1.0\" encoding=\"%1\"?>\n"
    "<Configuration><Container id=\"R\" title=\"Корень\">\n"
    "<Object id=\"a\" type=\"9E8AE376-3FB7-489B-B82C-3CCF659BD11C\"><Tag>Жук&amp;Ко</Tag></Object>"
    "<Object id=\"b\" type=\"9E8AE376-3FB7-489B-B82C-3CCF659BD11C\"><Tag>Жук&amp;Ко</Tag></Object>\n"
    "</Container></Configuration>\n";

struct EncodingCase {
    const char *name;
    const char *declared;
    QStringEncoder::Encoding encoding; // ignored when `codec` is given
    const char *codec;
    bool bom;
    bool crlf;
};

void PrintTo(const EncodingCase &c, std::ostream *os) { *os << c.name; }

class FindingLocationsEncoded : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(FindingLocationsEncoded, LineAndColumnOfTheFileAsRead)
{
    const EncodingCase &c = GetParam();
    QString text = QString::fromUtf8(kTwoDoors).arg(QLatin1String(c.declared));
    if (c.crlf)
        text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    QByteArray bytes;
    if (c.codec) {
        bytes = test::encodeAs(c.codec, text.toStdString(), false);
    } else {
        QStringEncoder encoder(c.encoding);
        bytes = encoder.encode(text);
        if (c.bom)
            bytes.prepend(encoder.encode(QStringView(u"\uFEFF")));
        ASSERT_FALSE(encoder.hasError());
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = writeFile(dir, "map.conf", std::string_view(bytes.constData(), bytes.size()));
    AnalysisSession session(RunOptions{.writeRepairs = false});
    const RunResult result = session.run(path);
    ASSERT_TRUE(result.completed()) << result.error;
    ASSERT_EQ(result.findings.size(), 2u);
    for (const Finding &f : result.findings) {
        EXPECT_EQ(f.rule, &kDuplicateTagRule);
        EXPECT_EQ(f.context, "Жук&Ко");
        EXPECT_EQ(f.group, 1u);
    }
    // `<Object id="a" type="GUID">` is 59 characters, `<Tag>Жук&amp;Ко</Tag></Object>` 30.
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> places;
    for (const Finding &f : result.findings)
        places[f.locations[0].objectId.str()] = {f.locations[0].place.line, f.locations[0].place.column};
    EXPECT_EQ(places, (std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>{{"a", {3, 1}}, {"b", {3, 90}}}));
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, FindingLocationsEncoded,
    ::testing::Values(EncodingCase{"utf8", "UTF-8", QStringEncoder::Utf8, nullptr, false, false},
                      EncodingCase{"utf8_bom_crlf", "UTF-8", QStringEncoder::Utf8, nullptr, true, true},
                      EncodingCase{"utf16le_bom", "UTF-16", QStringEncoder::Utf16LE, nullptr, true, false},
                      EncodingCase{"utf16be_bom_crlf", "UTF-16", QStringEncoder::Utf16BE, nullptr, true, true},
                      EncodingCase{"windows1251", "windows-1251", QStringEncoder::Utf8, "windows-1251", false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// What a location tells beyond the place: type as written, catalogue name, tag, position and
// the Rect's size when it gives one; a size that is no number is left out, not an error.
TEST(FindingLocations, PrimitiveDetails)
{
    const std::string lamp = "fca6085c-cbf0-4837-8790-578f07d23206"; // as written, not as parsed
    const RunOutput out = runMap(mapXml(
        object({.type = kDoor, .tag = "T", .id = "d1", .extra = "<Rect x=\"5\" y=\"6\" Width=\"10.7\" Height=\"-3\"/>"})
        + object({.type = lamp, .tag = "U", .id = "l1",
                   .extra = "<Rect x=\"5\" y=\"6\" Width=\"wide\"/>"})));
    ASSERT_TRUE(out.result.completed()) << out.result.error;
    ASSERT_EQ(out.result.findings.size(), 2u);
    const FindingLocation &door = out.result.findings[0].locations[0];
    const FindingLocation &other = out.result.findings[1].locations[0];
    EXPECT_EQ(out.result.findings[0].rule, &kStackedPrimitivesRule);
    EXPECT_EQ(out.result.findings[0].context, "(X:5,Y:6) Root");
    EXPECT_EQ(out.result.findings[0].message, "Тип - Дверь. Тег - T");
    EXPECT_EQ(door.viewPath, "Root");
    EXPECT_EQ(door.objectId, "d1");
    EXPECT_EQ(door.typeGuid, kDoor);
    EXPECT_EQ(door.typeName, "Дверь");
    EXPECT_EQ(door.tag, "T");
    EXPECT_EQ(door.x, 5);
    EXPECT_EQ(door.y, 6);
    EXPECT_EQ(door.width, 10);
    EXPECT_EQ(door.height, -3);
    EXPECT_EQ(other.typeGuid, lamp);
    EXPECT_EQ(other.typeName, "Упр1.(Лампа)");
    EXPECT_EQ(other.width, std::nullopt);
    EXPECT_EQ(other.height, std::nullopt);
}

// Levels and the views an unlinked sub-view finding names; a saved repair is a note.
TEST(FindingLocations, LevelsAndViews)
{
    const RunOutput out = runMap(mapXml(
        object({.type = kAttachedKind, .id = "att", .extra = "<Attached/>"})
        + view("Этаж", "f", object({.type = kIntercom, .tag = "I1"}))));
    ASSERT_TRUE(out.result.completed()) << out.result.error;
    ASSERT_TRUE(out.result.repairsWritten);
    std::vector<std::string> seen;
    for (const Finding &f : out.result.findings) {
        seen.push_back(std::string(ruleId(f.rule)) + " " + std::string(levelName(f.level)) + " " + f.message);
        for (const FindingLocation &at : f.locations)
            seen.push_back("  " + at.viewPath + " " + at.objectId
                           + (at.kind == FindingLocation::Kind::View ? " view" : " primitive"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"repaired-view-reference note AttachedView - 1 (исправлено)",
                                              "  Root att primitive",
                                              "unlinked-view warning Root с подвидом Этаж", "  Root R view",
                                              "  Root : Этаж f view"}));
}

} // namespace
} // namespace mapanalyzer
