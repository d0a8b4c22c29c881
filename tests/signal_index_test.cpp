// The signal index: which primitives use each tag text, built by its own walk and filled by
// the walks of later runs.
#include "session/AnalysisSession.h"
#include "map/MapError.h"
#include "analysis/OpcSignalIndex.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;

// Builds small maps as temporary files, indexes them through an analysis session and compares the
// uses, flattened to rows, with literal expectations. The comparison is of whole vectors, so the
// order of signals and of their uses is checked along with the contents. A table drives the
// parameterised test of what counts as a use and under which key. The session tests then follow an
// index through its life: a rebuild replaces it, a run adds to it, and a failed rebuild leaves
// just what was met before the error.
constexpr const char *kTagGuid = "{188D08EC-72CB-425B-8EA8-EE2308736440}";
// Written without braces, since the expected rows compare it with the text that toString() gives
// for the type.
constexpr const char *kCallSource = "A967DC83-AB0A-4356-ADC7-57B62EE8E696"; // subtype rule 1

// One use as a row: signal, type GUID, type name, view.
struct Row {
    std::string signal;
    std::string type;
    std::string typeName;
    std::string view;
    friend bool operator==(const Row &, const Row &) = default;
};

// Must stay in the namespace of Row, where GoogleTest finds it by argument-dependent lookup when a
// comparison fails.
void PrintTo(const Row &r, std::ostream *os)
{
    *os << "{" << r.signal << " | " << r.type << " | " << r.typeName << " | " << r.view << "}";
}

// Keeps the index's own order and its repeated uses. A null index and an empty one both give no
// rows, so a test that must tell them apart checks the pointer itself.
std::vector<Row> rows(const OpcSignalIndex *index)
{
    std::vector<Row> out;
    if (!index)
        return out;
    for (const std::string &signal : index->signalNames())
        for (const SignalUse &use : index->uses(signal))
            out.push_back({signal, use.type.toString(), use.typeName, use.view});
    return out;
}

struct IndexCase {
    const char *name;
    std::string body; // what the root view "Root" holds
    std::vector<Row> expected;
};

void PrintTo(const IndexCase &c, std::ostream *os) { *os << c.name; }

// Defined above the table because both are initialised at run time, in the order they stand in
// this file.
const std::string kPump = std::string(kTagGuid) + ".DA.Pump1";

const IndexCase kIndexCases[] = {
    {"both tag GUID forms share one key",
     object({.tag = "{...}.DA.Pump1"}) + view("Насосная", "p", object({.type = kLamp, .tag = kPump})),
     {{kPump, kDoor, "Дверь", "Root"}, {kPump, kLamp, "Упр1.(Лампа)", "Root : Насосная"}}},
    {"primitive without Tag and DSetJSON is a use of the empty signal",
     object({.type = kStatus}),
     {{"", kStatus, "Статус", "Root"}}},
    {"DSetJSON stands in for an empty Tag",
     object({.extra = "<Tag></Tag><DSetJSON>DA.Json</DSetJSON>"}),
     {{"DA.Json", kDoor, "Дверь", "Root"}}},
    {"rule 1 with equal Tag1 and Tag2 gives two uses of one signal",
     object({.type = kSubtyped, .subtype = kCallSource, .tag = "Tag1|:|DA.Call|,|Tag2|:|DA.Call|,|TagPGU|:|DA.PGU"}),
     {{"DA.Call", kCallSource, "Источник вызова ГРАВ-М", "Root"},
      {"DA.Call", kCallSource, "Источник вызова ГРАВ-М", "Root"},
      {"DA.PGU", kCallSource, "Источник вызова ГРАВ-М", "Root"}}},
    {"type without a catalogue name",
     object({.type = kUnknown, .tag = "DA.X"}) + object({.type = kAttachedKind, .tag = "DA.X"}),
     {{"DA.X", kUnknown, "", "Root"}, {"DA.X", kAttachedKind, "", "Root"}}},
    {"signals in first met order and uses in walk order",
     object({.tag = "DA.B"}) + view("Этаж", "f", object({.tag = "DA.A", .extra = object({.type = kLamp, .tag = "DA.B"})}))
         + object({.type = kFire, .tag = "DA.A"}),
     // The root's own primitives come before those of its views, nested ones after their parent.
     {{"DA.B", kDoor, "Дверь", "Root"},
      {"DA.B", kLamp, "Упр1.(Лампа)", "Root : Этаж"},
      {"DA.A", kFire, "Дискр2.(Пожар)", "Root"},
      {"DA.A", kDoor, "Дверь", "Root : Этаж"}}},
};

class SignalIndexRebuild : public ::testing::TestWithParam<IndexCase> {};

TEST_P(SignalIndexRebuild, IndexesEveryTagOfEveryPrimitive)
{
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "map.conf", mapXml(GetParam().body));
    AnalysisSession session;
    // There is no index at all until the first rebuild, as opposed to an empty one.
    EXPECT_EQ(session.signalIndex(), nullptr);
    session.rebuildSignalIndex(path);
    EXPECT_EQ(rows(session.signalIndex()), GetParam().expected);
}

// The case names contain spaces, which GoogleTest does not accept in test names, so they go
// through caseName.
INSTANTIATE_TEST_SUITE_P(Maps, SignalIndexRebuild, ::testing::ValuesIn(kIndexCases),
                         [](const auto &info) { return caseName(info.param.name); });

TEST(SignalIndexSession, RebuildingReplacesTheWholeIndex)
{
    QTemporaryDir dir;
    const std::string first = writeFile(dir, "first.conf", mapXml(object({.tag = "DA.Old"})));
    const std::string second = writeFile(dir, "second.conf", mapXml(object({.tag = "DA.New"}) + object({.tag = "DA.New"})));
    AnalysisSession session;
    session.rebuildSignalIndex(first);
    session.rebuildSignalIndex(second);
    const std::vector<Row> expected{{"DA.New", kDoor, "Дверь", "Root"}, {"DA.New", kDoor, "Дверь", "Root"}};
    EXPECT_EQ(rows(session.signalIndex()), expected);
    // Indexing the same file again must still give two rows, not four: a rebuild starts from
    // nothing even when the map is unchanged.
    session.rebuildSignalIndex(second);
    EXPECT_EQ(rows(session.signalIndex()), expected);
}

TEST(SignalIndexSession, LaterRunsFillTheIndexButCountEachObjectOnce)
{
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "map.conf", mapXml(object({.tag = "DA.A", .x = 1, .y = 1})
                                                               + object({.type = kLamp, .tag = "DA.B", .x = 2, .y = 2})));
    // The baseline comes from a separate session that never had an index, to show that having one
    // changes neither the tree nor the totals.
    const RunResult plain = AnalysisSession().run(path);
    ASSERT_TRUE(plain.completed()) << plain.error;

    AnalysisSession session;
    session.rebuildSignalIndex(path);
    const RunResult afterRebuild = session.run(path);
    ASSERT_TRUE(afterRebuild.completed()) << afterRebuild.error;
    EXPECT_EQ(afterRebuild.primitives, 2u);
    EXPECT_EQ(treeLines(afterRebuild.tree), treeLines(plain.tree));
    EXPECT_EQ(afterRebuild.findingTotals, plain.findingTotals);

    // One use comes from the rebuild and one from the run, so two objects give four rows while the
    // run still counts 2 primitives.
    const std::vector<Row> twice{{"DA.A", kDoor, "Дверь", "Root"}, {"DA.A", kDoor, "Дверь", "Root"},
                                 {"DA.B", kLamp, "Упр1.(Лампа)", "Root"}, {"DA.B", kLamp, "Упр1.(Лампа)", "Root"}};
    EXPECT_EQ(rows(session.signalIndex()), twice);
}

TEST(SignalIndexSession, RebuildWritesNothing)
{
    Installation inst;
    const QByteArray original = QByteArray::fromStdString(mapXml(faultyReference() + "<Tag/>"));
    putBytes(inst.mapFile(), original);
    // An atomic replacement with the same bytes would pass the byte comparison, so the identity of
    // the file is compared too.
    const std::uint64_t identity = fileIdentity(inst.mapFile());
    // The relative path below resolves from bin. Declared after the installation, this guard is
    // destroyed first and leaves the folder before it is deleted.
    CurrentDirectory cwd(inst.bin());
    AnalysisSession session;
    session.rebuildSignalIndex("..\\settings\\map.conf");
    EXPECT_EQ(rows(session.signalIndex()), (std::vector<Row>{{"", kAttachedKind, "", "Root"}}));
    EXPECT_EQ(fileBytes(inst.mapFile()), original);
    EXPECT_EQ(fileIdentity(inst.mapFile()), identity);
    EXPECT_FALSE(QFileInfo::exists(inst.backupFolder()));
}

TEST(SignalIndexSession, FailedRebuildKeepsTheUsesMetBeforeTheError)
{
    QTemporaryDir dir;
    const std::string path =
        writeFile(dir, "map.conf", mapXml(object({.tag = "DA.A"}) + object({.type = "not-a-guid", .tag = "DA.B"})));
    AnalysisSession session;
    // Gives the session an older index, so that the next check also shows DA.Old gone after a
    // rebuild that fails halfway.
    session.rebuildSignalIndex(writeFile(dir, "old.conf", mapXml(object({.tag = "DA.Old"}))));
    EXPECT_THROW(session.rebuildSignalIndex(path), MapError);
    EXPECT_EQ(rows(session.signalIndex()), (std::vector<Row>{{"DA.A", kDoor, "Дверь", "Root"}}));

    EXPECT_THROW(session.rebuildSignalIndex(dir.filePath("missing.conf").toStdString()), MapError);
    // Needed because rows would give an empty vector for a null index as well. A file that cannot
    // be opened still leaves an index, without the DA.A of the previous attempt.
    ASSERT_NE(session.signalIndex(), nullptr);
    EXPECT_TRUE(rows(session.signalIndex()).empty());
}

} // namespace
} // namespace mapanalyzer
