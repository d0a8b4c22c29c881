// mapcheck's messages in one form: "mapcheck: FILE: MESSAGE", "mapcheck: MESSAGE", and
// "mapcheck diff:" for everything mapcheck diff says; each file named once, every file of a call
// that cannot be found told, and options that contradict each other refused.
#include "cli/Message.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;

// Checks the exact form of mapcheck's messages, both through the real program and by calling
// fileMessage and toolMessage directly. The fixture prepares a valid map, a malformed one and a
// folder, then runs the program on them by short names. Standard error is split into lines by this
// function, so that the number of messages can be checked as well as their wording. A final
// newline adds no empty line: "a\nb\n" gives two entries, and so does "a\nb".
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

class MapcheckMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir_, "map.conf", mapXml(object({.type = kDoor, .tag = "DA.A"})));
        writeFile(dir_, "notxml.conf", "<a><b></a>");
        QDir(dir_.path()).mkdir("d");
    }
    // Passing the fixture's folder lets the tests give names such as map.conf and expect them back
    // exactly as typed, without the temporary path.
    CliRun run(const QStringList &args) const { return runMapcheck(args, dir_.path()); }

    QTemporaryDir dir_;
};

// Each line as it must start (a cause the system words is left open).
TEST_F(MapcheckMessages, OneFormNamingTheFileOnce)
{
    const std::string usage = " (see --help)";
    const std::string diffUsage = " (see mapcheck diff --help)";
    // Each entry in "lines" is the start of one expected message, in order. Where the text stops
    // at a colon or "in ", the rest depends on the system or the folder.
    const struct {
        QStringList args;
        std::vector<std::string> lines;
    } cases[] = {
        {{""}, {"mapcheck: empty file name" + usage}},
        {{"map.conf", "--", ""}, {"mapcheck: empty file name" + usage}},
        {{"diff", "", "map.conf"}, {"mapcheck diff: empty file name" + diffUsage}},
        {{"d"}, {"mapcheck: d: it is a folder, not a map file"}},
        {{"--signals", "d"}, {"mapcheck: d: it is a folder, not a map file"}},
        {{"diff", "d", "map.conf"}, {"mapcheck diff: d: it is a folder, not a map file"}},
        {{"nothere1.conf", "nothere2.conf"},
         {"mapcheck: nothere1.conf: Файл карты не найден", "mapcheck: nothere2.conf: Файл карты не найден"}},
        {{"diff", "nothere1.conf", "nothere2.conf"},
         {"mapcheck diff: nothere1.conf: Файл карты не найден", "mapcheck diff: nothere2.conf: Файл карты не найден"}},
        {{"--baseline", "nothere.baseline", "nothere.conf", "map.conf"},
         {"mapcheck: nothere.baseline: cannot read the baseline: ", "mapcheck: nothere.conf: Файл карты не найден"}},
        {{"diff", "notxml.conf", "map.conf"}, {"mapcheck diff: notxml.conf: XML error at line 1, column 9"}},
        {{"diff", "--backup", "-"},
         {"mapcheck diff: --backup takes a map file, not standard input (-): it has no backups" + diffUsage}},
        {{"diff", "--backup=nothere.conf"}, {"mapcheck diff: nothere.conf: Файл карты не найден"}},
        {{"diff", "--backup=map.conf"}, {"mapcheck diff: map.conf: no backup in "}},
        {{"diff", "--backup=map.conf", "map.conf"}, {"mapcheck diff: --backup takes one map" + diffUsage}},
        {{"--baseline"}, {"mapcheck: --baseline needs a value" + usage}},
        {{"--baseline=", "map.conf"}, {"mapcheck: --baseline needs a value" + usage}},
        {{"--write-baseline", "", "map.conf"}, {"mapcheck: --write-baseline needs a value" + usage}},
        {{"diff", "--format"}, {"mapcheck diff: --format needs a value" + diffUsage}},
        {{"diff", "--format=", "map.conf", "map.conf"}, {"mapcheck diff: --format needs a value" + diffUsage}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun cli = run(c.args);
        // One bad argument is enough for 2, even when another map in the same call is good.
        EXPECT_EQ(cli.exitCode, 2);
        const std::vector<std::string> lines = linesOf(cli.err);
        // The counts must be equal, so an extra or repeated message fails too. It is fatal because
        // the loop uses one index for both vectors.
        ASSERT_EQ(lines.size(), c.lines.size()) << cli.err;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].starts_with(c.lines[i])) << lines[i];
    }
}

TEST_F(MapcheckMessages, RulesBothEnabledAndDisabledAreRefused)
{
    // The second case reverses the options and uses a comma list: only unbound-tag is on both
    // sides, so only it is named. Disabling a rule twice is no contradiction.
    const struct {
        QStringList options;
        std::string refusal; // empty: accepted
    } cases[] = {
        {{"--enable", "empty-view", "--disable", "empty-view"}, "\"empty-view\""},
        {{"--disable=unbound-tag", "--enable=empty-view,unbound-tag"}, "\"unbound-tag\""},
        {{"--enable", "all", "--disable", "empty-view"}, ""}, // all but one
        {{"--disable", "empty-view", "--disable", "empty-view"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const CliRun cli = run(c.options + QStringList{"map.conf"});
        if (c.refusal.empty()) {
            // Accepted options may still lead to findings, so both 0 and 1 are fine; 2 would mean
            // a refusal.
            EXPECT_LT(cli.exitCode, 2) << cli.err;
            continue;
        }
        EXPECT_EQ(cli.exitCode, 2);
        // Compared in full, so the refusal must be the only message, and the check below makes
        // sure that no analysis was printed.
        EXPECT_EQ(cli.err, "mapcheck: --enable and --disable both name the rule " + c.refusal + " (see --help)\n");
        EXPECT_EQ(cli.out, "");
    }
}

// An engine's error that quotes the file the message is already about leaves the quote out;
// another file it names stays.
TEST(MessageForm, TheFileIsNamedOnce)
{
    EXPECT_EQ(fileMessage("mapcheck", "a.conf", "cannot read \"a.conf\": Permission denied"),
              "mapcheck: a.conf: cannot read: Permission denied\n");
    // The file as typed leads; the engine's spelling of it is known as the same name.
    EXPECT_EQ(fileMessage("mapcheck", "sub\\a.conf", "cannot write \"sub/a.conf\": No space left on device"),
              "mapcheck: sub\\a.conf: cannot write: No space left on device\n");
    // The quoted path is the backup, not the file the message is about, so it has to stay.
    EXPECT_EQ(fileMessage("mapcheck diff", "a.conf", "cannot write the backup \"backup/a_1.conf\": x"),
              "mapcheck diff: a.conf: cannot write the backup \"backup/a_1.conf\": x\n");
    EXPECT_EQ(toolMessage("mapcheck", "unknown option --x\x1b[2J"), "mapcheck: unknown option --x\\u001b[2J\n");
}

TEST_F(MapcheckMessages, AMapThatCannotBeReadIsNamedOnce)
{
    // Where permissions do not stop this user from reading, the run below would succeed and the
    // test would say nothing.
    if (!permissionsBind(dir_.path()))
        GTEST_SKIP() << "this user reads any file (root)";
    // Leaves the owner write access only, so the file is still found but opening it for reading
    // fails.
    QFile::setPermissions(dir_.filePath("map.conf"), QFileDevice::WriteOwner);
    const CliRun cli = run({"map.conf"});
    // Restored before the checks, so the file is readable again whatever they find.
    QFile::setPermissions(dir_.filePath("map.conf"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(cli.exitCode, 2);
    // The whole text is compared, so a second mention of map.conf, quoted or not, would fail.
    EXPECT_EQ(cli.err, "mapcheck: map.conf: cannot read: Permission denied\n");
}

} // namespace
} // namespace mapanalyzer
