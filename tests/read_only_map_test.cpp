// A read-only map is never written: both repairs are refused before the backup, through the
// session and through mapcheck, and the report is the one an analysis that writes nothing gives.
#include "analysis/rules/DuplicateObjectIdRule.h"
#include "repair/ObjectIdRepair.h"
#include "session/AnalysisSession.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"
#include "support/TestMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <string>

namespace mapanalyzer {
namespace {

using namespace test;

// What protects the map.
enum class Protection {
    NoWriteBits0444, // no write bit at all: held for root too
    OwnerReadOnly0400,
    NotWritableForTheUser, // write bits left, yet the system refuses this user: 0464, or for root a read-only mount
};

// Who is told to write it.
enum class Writer { SessionCleanUp, SessionFixObjId, MapcheckCleanUp, MapcheckFixIds };

struct ReadOnlyCase {
    const char *name;
    Protection protection;
    Writer writer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadOnlyCase. Without it a failing case is shown as raw bytes.
void PrintTo(const ReadOnlyCase &c, std::ostream *os) { *os << c.name; }

// The two fixed modes are crossed with all four writers. The third protection takes one session
// writer and one mapcheck writer, which makes 4 + 4 + 2 = 10 cases.
const ReadOnlyCase kCases[] = {
    {"0444, clean-up through the session", Protection::NoWriteBits0444, Writer::SessionCleanUp},
    {"0444, FixObjID through the session", Protection::NoWriteBits0444, Writer::SessionFixObjId},
    {"0444, clean-up through mapcheck", Protection::NoWriteBits0444, Writer::MapcheckCleanUp},
    {"0444, fix-ids through mapcheck", Protection::NoWriteBits0444, Writer::MapcheckFixIds},
    {"0400, clean-up through the session", Protection::OwnerReadOnly0400, Writer::SessionCleanUp},
    {"0400, FixObjID through the session", Protection::OwnerReadOnly0400, Writer::SessionFixObjId},
    {"0400, clean-up through mapcheck", Protection::OwnerReadOnly0400, Writer::MapcheckCleanUp},
    {"0400, fix-ids through mapcheck", Protection::OwnerReadOnly0400, Writer::MapcheckFixIds},
    {"not writable for the user, clean-up through the session", Protection::NotWritableForTheUser,
     Writer::SessionCleanUp},
    {"not writable for the user, fix-ids through mapcheck", Protection::NotWritableForTheUser, Writer::MapcheckFixIds},
};

// Work for both repairs: a faulty view reference and a repeated object identifier.
QByteArray repairableMap()
{
    // Built once and handed out again, so the test can compare the file with the same bytes it
    // wrote.
    static const QByteArray bytes = QByteArray::fromStdString(
        mapXml(faultyReference() + object({.tag = "DA.1", .x = 1, .y = 1, .id = "D"})
               + object({.tag = "DA.2", .x = 2, .y = 2, .id = "D"})));
    return bytes;
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

class ReadOnlyMap : public ::testing::TestWithParam<ReadOnlyCase> {
protected:
    // Runs after a skip or a failed assertion as well, while both members still exist. Windows
    // will not delete a file that has its read-only attribute set, so write access has to be back
    // before the folder is removed. The result is ignored.
    void TearDown() override { QFile::setPermissions(inst_.mapFile(), QFile::ReadOwner | QFile::WriteOwner); }

    // False with `skip` set when this user cannot be kept from writing that way.
    bool protect(Protection protection, std::string &skip)
    {
        using P = QFile::Permission;
        switch (protection) {
        case Protection::NoWriteBits0444:
            // setPermissions() replaces the whole set of permissions, so whatever is not named
            // here is taken away.
            return QFile::setPermissions(inst_.mapFile(), P::ReadOwner | P::ReadGroup | P::ReadOther);
        case Protection::OwnerReadOnly0400:
            return QFile::setPermissions(inst_.mapFile(), P::ReadOwner);
        case Protection::NotWritableForTheUser:
#ifdef Q_OS_WIN
            skip = "Windows files have no group permissions; the read-only attribute is the 0444 case";
            return false;
#endif
            // The system judges the owner by the owner bits alone, so in mode 0464 the group's
            // write bit does not help the owner. A check that merely looked for some write bit
            // would take this map for writable.
            if (permissionsBind(inst_.path("")))
                return QFile::setPermissions(inst_.mapFile(),
                                             P::ReadOwner | P::ReadGroup | P::WriteGroup | P::ReadOther);
            // Root is not held by permission bits, so the same refusal has to come from the file
            // system. The mode of the file stays as it was in this branch.
            if (mount_.readOnly(inst_.mapFile()))
                return true;
            skip = "permissions do not bind this user (root) and a read-only bind mount is not permitted here";
            return false;
        }
        // No listed protection gets here. A false with an empty skip makes the test fail instead
        // of being skipped.
        return false;
    }

    RunResult runSession(Writer writer) const
    {
        RunOptions options;
        options.backupFolder = inst_.backupFolder().toStdString();
        AnalysisSession session(options);
        if (writer == Writer::SessionCleanUp)
            return session.run(inst_.mapFile().toStdString());
        // The expectations inside the callback count for nothing if it is never called, so the
        // call itself is recorded and checked afterwards.
        bool heard = false;
        RunResult result = session.fixObjectIdsThenRun(inst_.mapFile().toStdString(),
                                                       [&](const ObjectIdRepairResult &fixed) {
                                                           heard = true;
                                                           EXPECT_TRUE(fixed.readOnly);
                                                           EXPECT_FALSE(fixed.written);
                                                           // Two objects share the identifier D and one of them
                                                           // may keep it, so one replacement is counted
                                                           // although nothing was written.
                                                           EXPECT_EQ(fixed.replaced, 1);
                                                       });
        EXPECT_TRUE(heard);
        return result;
    }

    // Members are destroyed in reverse order of declaration, so swapping these two would remove
    // the installation while the mount still covers its map.
    Installation inst_;
    Mount mount_; // goes before the installation
};

TEST_P(ReadOnlyMap, RefusedBeforeAnyBackupAndTheReportStillShown)
{
    const ReadOnlyCase &c = GetParam();
    // The map has to be written before protect() takes the write access away.
    putBytes(inst_.mapFile(), repairableMap());
    std::string skip;
    // Two kinds of false: with a reason in skip the system cannot set up the case, without one the
    // set-up itself went wrong and the test must fail.
    if (!protect(c.protection, skip)) {
        if (!skip.empty())
            GTEST_SKIP() << skip;
        FAIL() << "could not protect the map";
    }
    // Both values are taken after protect(), which changes the mode, and so describe the file as
    // the writer finds it.
    const unsigned mode = fileMode(inst_.mapFile());
    const std::uint64_t identity = fileIdentity(inst_.mapFile());

    if (c.writer == Writer::SessionCleanUp || c.writer == Writer::SessionFixObjId) {
        const RunResult result = runSession(c.writer);
        // A refused repair is not a failed run: the analysis has to complete, and the checks below
        // read its results.
        ASSERT_TRUE(result.completed()) << result.error;
        EXPECT_TRUE(result.mapReadOnly);
        EXPECT_FALSE(result.repairsWritten);
        EXPECT_EQ(result.faultyReferenceCount, 1u);
        // The rule counts both objects that share D, while the repair counts just the one it would
        // change, hence 2 here and 1 in the callback.
        EXPECT_EQ(result.findingTotals[&kDuplicateObjectIdRule], 2) << "the repeated identifier is still reported";
        EXPECT_NE(findNode(result.tree, "AttachedView - 1"), ReportTree::kNone) << "reported as not repaired";
    } else {
        QStringList args{inst_.mapFile()};
        if (c.writer == Writer::MapcheckFixIds)
            args.prepend("--fix-ids");
        const CliRun cli = runMapcheck(args, inst_.bin());
        EXPECT_EQ(cli.exitCode, 1) << "the findings decide, as for a dry run: " << cli.err;
        // The whole error output is compared, so a second message, such as an account of a saved
        // map or of replaced identifiers, would fail as well.
        EXPECT_EQ(cli.err, "mapcheck: " + inst_.mapFile().toStdString() + ": the map is read-only; nothing was changed\n");
        // The line break directly after the 1 matters: a repaired reference has a mark at the end
        // of this line.
        EXPECT_TRUE(contains(cli.out, "\n  AttachedView - 1\n")) << cli.out;
    }

    // From here on the checks hold for all writers. Equal bytes alone would not reveal a file
    // replaced by an identical copy, and an unchanged mode shows that the protection was not
    // lifted to get the write through.
    EXPECT_EQ(fileBytes(inst_.mapFile()), repairableMap());
    EXPECT_EQ(fileIdentity(inst_.mapFile()), identity);
    EXPECT_EQ(fileMode(inst_.mapFile()), mode);
    EXPECT_EQ(filesIn(inst_.path("settings")), QStringList{"map.conf"}) << "a temporary file stayed behind";
    EXPECT_FALSE(QFileInfo::exists(inst_.backupFolder())) << "a backup was written";
}

// GoogleTest wants unique names made of letters, digits and underscores, so the readable case
// texts, with their spaces and commas, go through caseName() first.
INSTANTIATE_TEST_SUITE_P(EveryWriter, ReadOnlyMap, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return caseName(info.param.name); });

// Nothing to write, or told to write nothing: a read-only map is then no reason to speak.
TEST(ReadOnlyMapQuiet, NoRefusalWhenNothingWouldBeWritten)
{
    // The first two maps hold nothing to repair. The other two do, but --dry-run already rules out
    // a write, so the protection must not be mentioned.
    const struct {
        const char *name;
        QByteArray map;
        QStringList options;
    } cases[] = {
        {"nothing to repair", QByteArray::fromStdString(mapXml(object({.tag = "DA.1"}))), {}},
        {"nothing to repair, fix-ids", QByteArray::fromStdString(mapXml(object({.tag = "DA.1"}))), {"--fix-ids"}},
        {"dry run", repairableMap(), {"--dry-run"}},
        {"dry run, fix-ids", repairableMap(), {"--dry-run", "--fix-ids"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        putBytes(inst.mapFile(), c.map);
        ASSERT_TRUE(QFile::setPermissions(inst.mapFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const CliRun cli = runMapcheck(c.options + QStringList{inst.mapFile()}, inst.bin());
        EXPECT_FALSE(cli.crashed);
        // The dry runs still find the repeated identifier, which gives exit code 1. Codes from 2
        // up stand for a run that failed.
        EXPECT_LT(cli.exitCode, 2) << cli.err;
        EXPECT_FALSE(contains(cli.err, "read-only")) << cli.err;
        EXPECT_EQ(fileBytes(inst.mapFile()), c.map);
        EXPECT_FALSE(QFileInfo::exists(inst.backupFolder()));
        // Write access is given back in each pass, because the installation goes out of scope at
        // the end of it.
        QFile::setPermissions(inst.mapFile(), QFile::ReadOwner | QFile::WriteOwner);
    }
}

} // namespace
} // namespace mapanalyzer
