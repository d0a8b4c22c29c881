// Texts from a map, a baseline, a file name or an option that would act on a terminal (move the
// cursor, set its title, reorder a line, forge a message line) reach it only escaped: in every
// message, heading and the text and lines formats of mapcheck and mapcheck diff.
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace mapanalyzer {
namespace {

using namespace test;

// What a terminal would act on in the output, as "U+001B"; empty when there is nothing. Line
// ends are the output's own.
std::string firstRaw(const std::string &output)
{
    const QByteArray bytes = QByteArray::fromStdString(output);
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return "bytes that are not UTF-8";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\n') || (u >= 0x7f && u <= 0x9f) || (u >= 0x2028 && u <= 0x202e)
            || (u >= 0x2066 && u <= 0x2069))
            return QStringLiteral("U+%1").arg(static_cast<unsigned>(u), 4, 16, QLatin1Char('0')).toStdString();
    }
    return {};
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A line that reads like one of mapcheck's own, made by a line break in a text.
constexpr const char *kForged = "\nmapcheck: m.conf: fine";

// A map whose view title, object ids and tags hold `text` as it is, two objects sharing tag and
// id so that the findings name them.
std::string hostileMap(const std::string &text)
{
    const std::string pair = object({.type = kDoor, .tag = "DA." + text, .id = "id" + text})
        + object({.type = kDoor, .tag = "DA." + text, .id = "id" + text});
    return mapXml(object({.type = kDoor, .tag = "DA.Root"}) + view("V" + text, "v", pair));
}

struct MapText {
    const char *name;
    std::string text;    // as the map holds it
    std::string escaped; // as every text output shows it
};

const MapText kMapTexts[] = {
    {"C1 control sequence introducer", "\xc2\x9b" "2J", "\\u009b2J"},
    {"C1 operating system command", "\xc2\x9d" "0;PWNED", "\\u009d0;PWNED"},
    {"right-to-left override", "\xe2\x80\xae" "fdp.exe", "\\u202efdp.exe"},
    {"right-to-left isolate", "\xe2\x81\xa7" "x", "\\u2067x"},
    {"delete", "a\x7f", "a\\u007f"},
    {"line break", kForged, "\\nmapcheck: m.conf: fine"},
    {"backslash", "a\\nb", "a\\\\nb"},
};

TEST(HostileMapTexts, EscapedInTheTextAndLinesFormatsAndTheMessages)
{
    for (const MapText &c : kMapTexts) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString map = QString::fromStdString(writeFile(dir, "m.conf", hostileMap(c.text)));
        const QString old = QString::fromStdString(writeFile(dir, "old.conf", mapXml(object({.type = kDoor, .tag = "DA.Root"}))));
        const QString baseline = QString::fromStdString(writeFile(dir, "empty.baseline", "# mapcheck baseline 2\n"));
        const struct {
            const char *what;
            CliRun run;
        } runs[] = {
            {"text", runMapcheck({"--dry-run", map})},
            {"lines", runMapcheck({"--dry-run", "--format", "lines", map})},
            {"text with a baseline", runMapcheck({"--dry-run", "--baseline", baseline, map})},
            {"--fix-ids", runMapcheck({"--dry-run", "--fix-ids", map})},
            {"diff text", runMapcheck({"diff", old, map})},
            {"diff lines", runMapcheck({"diff", "--format", "lines", old, map})},
        };
        for (const auto &[what, run] : runs) {
            SCOPED_TRACE(what);
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_EQ(firstRaw(run.out), "") << run.out;
            EXPECT_EQ(firstRaw(run.err), "") << run.err;
            EXPECT_TRUE(contains(run.out + run.err, c.escaped)) << run.out << run.err;
            EXPECT_FALSE(contains(run.out + run.err, kForged)) << "no line that reads like a message";
        }
    }
}

// The ids --fix-ids lists are the map's own text, as it stands between the quotes.
TEST(HostileMapTexts, FixIdsListsEachIdOnItsOwnLine)
{
    QTemporaryDir dir;
    const QString map = QString::fromStdString(writeFile(dir, "m.conf", hostileMap(kForged)));
    const CliRun run = runMapcheck({"--dry-run", "--fix-ids", map});
    EXPECT_TRUE(contains(run.err, "id \"id\\nmapcheck: m.conf: fine\", would get ")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << "the count, then one line for the one id replaced";
}

// Everything outside a map's texts that mapcheck echoes: an encoding name, a baseline's
// fields, an option's value.
TEST(HostileOutsideTexts, EscapedInEveryMessage)
{
    // "\\n" is a backslash and an n, as a baseline may hold it.
    const std::string sequences = "\x1b[2J\x1b]0;PWNED\x07\xc2\x9b\xe2\x80\xae\\n";
    const std::string escaped = "\\u001b[2J\\u001b]0;PWNED\\u0007\\u009b\\u202e\\\\n";
    QTemporaryDir dir;
    const QString map = QString::fromStdString(writeFile(dir, "m.conf", mapXml(object({.type = kDoor, .tag = "DA.A"}))));
    const QString encoding = QString::fromStdString(
        writeFile(dir, "encoding.conf", "<?xml version=\"1.0\" encoding=\"" + sequences + "\"?>\n<Configuration/>\n"));
    const auto baseline = [&](const std::string &name, const std::string &entry) {
        return QString::fromStdString(writeFile(dir, name, "# mapcheck baseline 2\n" + entry + "\n"));
    };
    const QString rule = baseline("rule.baseline", "m.conf\t" + sequences + "\tV\tid\ttag\t1");
    const QString count = baseline("count.baseline", "m.conf\tunbound-tag\tV\tid\ttag\t" + sequences);
    const QString value = QString::fromStdString(sequences);
    const struct {
        const char *what;
        QStringList args;
    } cases[] = {
        {"encoding name", {encoding}},
        {"baseline rule", {"--baseline", rule, map}},
        {"baseline count", {"--baseline", count, map}},
        {"format", {"--format", value, map}},
        {"unknown option", {"--x" + value, map}},
        {"unknown rule", {"--disable", value, map}},
        {"diff format", {"diff", "--format", value, map, map}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = runMapcheck(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(firstRaw(run.err), "") << run.err;
        EXPECT_TRUE(contains(run.err, escaped)) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

#ifndef _WIN32
// File names may hold anything but "/" and NUL on Linux: in every heading and message they are
// escaped too.
TEST(HostileFileNames, EscapedInHeadingsMessagesAndLines)
{
    const std::string name = "e\x1b]0;PWNED\x07\xc2\x9b\xe2\x80\xae" "fdp" + std::string(kForged) + ".conf";
    const std::string shown = "e\\u001b]0;PWNED\\u0007\\u009b\\u202efdp\\nmapcheck: m.conf: fine.conf";
    QTemporaryDir dir;
    const std::string map = mapXml(object({.type = kDoor, .tag = "DA.A"}) + object({.type = kDoor, .tag = "DA.A"}));
    writeFile(dir, name, map);
    writeFile(dir, "r" + name, mapXml(faultyReference() + object({.type = kDoor, .tag = "DA.A"})));
    writeFile(dir, "plain.conf", mapXml(object({.type = kDoor, .tag = "DA.A"})));
    const QString hostile = QString::fromStdString(name);
    const struct {
        const char *what;
        QStringList args;
        int exitCode;
    } cases[] = {
        {"heading", {"--dry-run", "plain.conf", hostile}, 1},
        {"repair saved, with its backup", {"r" + hostile}, 0},
        {"summary heading", {"--dry-run", "--summary", "plain.conf", hostile}, 1},
        {"lines", {"--dry-run", "--format", "lines", hostile}, 1},
        {"the same file twice", {"--dry-run", "--summary", hostile, "./" + hostile}, 1},
        {"not found", {"absent" + hostile}, 2},
        {"fix-ids list", {"--dry-run", "--fix-ids", hostile}, 1},
        {"diff heading", {"diff", hostile, "plain.conf"}, 0},
        {"diff lines", {"diff", "--format", "lines", "plain.conf", hostile}, 1},
        {"diff not found", {"diff", "absent" + hostile, "plain.conf"}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = runMapcheck(c.args, dir.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(firstRaw(run.out), "") << run.out;
        EXPECT_EQ(firstRaw(run.err), "") << run.err;
        EXPECT_TRUE(contains(run.out + run.err, shown)) << run.out << run.err;
        EXPECT_FALSE(contains(run.out + run.err, kForged));
    }
}
#endif

} // namespace
} // namespace mapanalyzer
