// The clean-up that saves a repaired map: its backup, the pruning, the saved file and the
// failures that must leave the map as it was.
#include "session/AnalysisSession.h"
#include "map/ConformingXmlReader.h"
#include "map/MapOutline.h"
#include "map/MapError.h"
#include "map/MapPath.h"
#include "repair/ByteCuts.h"
#include "repair/MapBackups.h"
#include "repair/MapCleanup.h"
#include "map/ElementRemoval.h"
#include "support/DocumentLines.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <sstream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;
using Strings = std::vector<std::string>;

// findNode answers ReportTree::kNone when the tree has no such node; this turns that into false,
// so the tests below can ask about a report's nodes inside EXPECT_TRUE.
bool hasNode(const RunResult &result, std::string_view text)
{
    return findNode(result.tree, text) != ReportTree::kNone;
}

// ---------------------------------------------------------------------------------------------
// Backup file name

TEST(CleanupBackupName, TwoDigitFieldsWithoutSeparators)
{
    // The stamp is year, month, day, hour, minute and second, two digits apiece: 2020-12-23
    // 14:05:09 gives 201223140509. The second case needs a leading zero in all six fields, the
    // third has a midnight that must still give 000000, and the last shows that the century is
    // dropped, 1999 becoming 99.
    struct Case {
        QDateTime when;
        const char *expected;
    } cases[] = {
        {QDateTime(QDate(2020, 12, 23), QTime(14, 5, 9)), "..\\settings\\backup\\map_prefixed_tavel_201223140509.conf"},
        {QDateTime(QDate(2009, 1, 2), QTime(3, 4, 5)), "..\\settings\\backup\\map_prefixed_tavel_090102030405.conf"},
        {QDateTime(QDate(2031, 7, 31), QTime(0, 0, 0)), "..\\settings\\backup\\map_prefixed_tavel_310731000000.conf"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), "..\\settings\\backup\\map_prefixed_tavel_991231235959.conf"},
    };
    // The copy number is left out here, and the expected names have no "_N" at their end, the same
    // as for copy 1 in the next test.
    for (const Case &c : cases)
        EXPECT_EQ(backupFileName("..\\settings\\backup", "..\\settings\\map.conf", c.when), c.expected);
}

// The backup's name is built from the map's own file name, so maps that share one backup folder
// can be told apart.
TEST(CleanupBackupName, NamesItsMap)
{
    const QDateTime when(QDate(2020, 12, 23), QTime(14, 5, 9));
    // Both separators end the folder part of the map's name. The extension starts at the last dot,
    // so "plan.v2.xml" as copy 3 keeps "plan.v2" in front and puts "_3" before ".xml". A dot at
    // the very start is part of the name: ".hidden" has no extension. The number appears from copy
    // 2 on.
    struct Case {
        const char *map;
        int copy;
        const char *expected;
    } cases[] = {
        {"..\\settings\\map.conf", 2, "b\\map_prefixed_tavel_201223140509_2.conf"},
        {"C:\\maps\\Склад.conf", 1, "b\\Склад_prefixed_tavel_201223140509.conf"},
        {"plan.v2.xml", 3, "b\\plan.v2_prefixed_tavel_201223140509_3.xml"},
        {"maps/noext", 1, "b\\noext_prefixed_tavel_201223140509"},
        {".hidden", 1, "b\\.hidden_prefixed_tavel_201223140509"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(backupFileName("b", c.map, when, c.copy), c.expected) << c.map;
}

// Of the eight files four belong to a.conf. The others differ in one point apiece: another map's
// name, a longer name that ends in "a" plus "b", another extension, and a stamp of ten digits
// instead of twelve.
TEST(CleanupBackupName, AMapListsOnlyItsOwnBackupsNewestFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir("backup");
    for (const char *name : {"a_prefixed_tavel_240101120000.conf", "a_prefixed_tavel_240102120000.conf",
                             "a_prefixed_tavel_240102120000_2.conf", "a_prefixed_tavel_240102120000_10.conf",
                             "b_prefixed_tavel_250101120000.conf", "ab_prefixed_tavel_250101120000.conf",
                             "a_prefixed_tavel_240103120000.xml", "a_prefixed_tavel_2401031200.conf"})
        putBytes(dir.filePath(QStringLiteral("backup/") + name), "x");
    const std::string map = dir.filePath("a.conf").toStdString();
    QStringList names;
    for (const MapBackup &backup : backupsOf(map))
        names << QFileInfo(backup.path).fileName();
    // Copies with one stamp are ordered by number, not as text: 10 is newer than 2, though "_10"
    // sorts before "_2" as text. The name without a number is the first copy, so it comes after
    // both, and the stamp of the day before comes last.
    EXPECT_EQ(names, (QStringList{"a_prefixed_tavel_240102120000_10.conf", "a_prefixed_tavel_240102120000_2.conf",
                                  "a_prefixed_tavel_240102120000.conf", "a_prefixed_tavel_240101120000.conf"}));
    EXPECT_EQ(QFileInfo(QString::fromStdString(*newestBackup(map))).fileName(), names.first());
    // The filter is wider than the list: its "*" also matches the file with the ten-digit stamp,
    // which backupsOf leaves out. A name that passes the filter is therefore not yet known to be a
    // backup.
    EXPECT_EQ(backupNameFilter(map), "a_prefixed_tavel_*.conf");
    // A map without backups gives an empty result, which callers have to test before they
    // dereference it.
    EXPECT_FALSE(newestBackup(dir.filePath("c.conf").toStdString()));
}

// ---------------------------------------------------------------------------------------------
// Pruning

struct PruneCase {
    // Shown when a case fails, and turned by caseName into the end of the test's name, so two
    // cases must not share it.
    const char *name;
    std::string before; // a whole document
    std::string after;  // the same, pruned, without formatting
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PruneCase. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const PruneCase &c, std::ostream *os) { *os << c.name; }

// The map's bytes as the clean-up would save them, with no faulty references.
std::string pruned(const std::string &xml)
{
    // The same bytes go to the reading and to the cutting, because the removals are planned from
    // the outline of exactly this text. The steps run in memory: no map is saved and no backup is
    // made. An element that cannot be pruned makes this throw MapError.
    const QByteArray bytes = QByteArray::fromStdString(xml);
    const MapOutline outline = readMapOutline(bytes);
    return cutRemovals(bytes, outline.encoding, planCleanUp(outline.cleanup, outline.encoding).removals).toStdString();
}

// What the cases fix together: the document element keeps an empty id and is never removed itself.
// An element emptied by the pruning stays, as Legend does, and is left as a start and an end tag
// because bytes are cut out and nothing is written anew. An empty id does not count as an
// attribute of Origin, so <Origin id=""/> goes, while x and y keep it. A blank is content: id=" "
// stays.
const PruneCase kPruneCases[] = {
    {"empty id attributes below the root go",
     R"(<Configuration id=""><Container id="" title="T"><Object id="" type="X"><Rect id="" x="1"/></Object></Container></Configuration>)",
     R"(<Configuration id=""><Container title="T"><Object type="X"><Rect x="1"/></Object></Container></Configuration>)"},
    {"an id holding blanks stays",
     R"(<Configuration><Container id=" "><Object id="  "/></Container></Configuration>)",
     R"(<Configuration><Container id=" "><Object id="  "/></Container></Configuration>)"},
    {"empty Tag DSetJSON and Transformation go anywhere",
     R"(<Configuration><Tag/><Container><DSetJSON></DSetJSON><Object><Transformation/><Tag><![CDATA[]]></Tag><Rect/></Object>)"
     R"(<Legend><Tag/></Legend></Container></Configuration>)",
     R"(<Configuration><Container><Object><Rect/></Object><Legend></Legend></Container></Configuration>)"},
    {"empty elements in a row all go",
     R"(<Configuration><Object><Tag/><Tag/><DSetJSON/><Transformation/><Tag>x</Tag><Tag/></Object></Configuration>)",
     R"(<Configuration><Object><Tag>x</Tag></Object></Configuration>)"},
    {"text and CDATA keep their elements",
     R"(<Configuration><Object><Tag>DA.A</Tag><DSetJSON><![CDATA[{"a":1}]]></DSetJSON><Transformation>1,0,0,1</Transformation></Object></Configuration>)",
     R"(<Configuration><Object><Tag>DA.A</Tag><DSetJSON><![CDATA[{"a":1}]]></DSetJSON><Transformation>1,0,0,1</Transformation></Object></Configuration>)"},
    {"Origin without attributes goes with what it holds",
     R"(<Configuration><Object><Origin/><Origin x="1" y="2"/><Origin><Tag>x</Tag></Origin></Object></Configuration>)",
     R"(<Configuration><Object><Origin x="1" y="2"/></Object></Configuration>)"},
    {"Origin whose only attribute is an empty id goes",
     R"(<Configuration><Object><Origin id=""/></Object></Configuration>)",
     R"(<Configuration><Object></Object></Configuration>)"},
    {"names compare with letter case",
     R"(<Configuration><tag/><dsetjson/><origin/><Object ID=""/></Configuration>)",
     R"(<Configuration><tag/><dsetjson/><origin/><Object ID=""/></Configuration>)"},
    {"the document element is not tested",
     R"(<Origin id=""><Tag/></Origin>)",
     R"(<Origin id=""></Origin>)"},
    {"comments and text between empty elements stay",
     R"(<Configuration><Container><!--c--><Tag/>text<Tag/></Container></Configuration>)",
     R"(<Configuration><Container><!--c-->text</Container></Configuration>)"},
};

// Holds no state of its own; TEST_P needs a class that carries the parameter.
class CleanupPrune : public ::testing::TestWithParam<PruneCase> {};

TEST_P(CleanupPrune, RemovesEmptyNodes)
{
    // The whole text is compared, so a cut that takes one byte too many or too few fails as surely
    // as a missed element.
    EXPECT_EQ(pruned(GetParam().before), GetParam().after);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// the cases' sentences pass through caseName.
INSTANTIATE_TEST_SUITE_P(Rules, CleanupPrune, ::testing::ValuesIn(kPruneCases),
                         [](const auto &info) { return caseName(info.param.name); });

// The first such element is named, with its place.
TEST(CleanupPruneFailure, ElementWithMarkupInsteadOfTextIsAnError)
{
    for (const std::string name : {"Tag", "DSetJSON", "Transformation"}) {
        const std::string xml = "<Configuration><Container>\n  <" + name + "><b/></" + name + "><Tag>a<!--c--></Tag>"
            + "</Container></Configuration>";
        try {
            pruned(xml);
            ADD_FAILURE() << name << ": no error";
        } catch (const MapError &e) {
            // The place is in the message's text and again as numbers in details(); both are
            // checked, since they could drift apart.
            EXPECT_EQ(std::string(e.what()), "line 2, column 3: Element \"" + name + "\" does not contain a single text node");
            EXPECT_EQ(e.details().line, 2u);
            EXPECT_EQ(e.details().column, 3u);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A run that repairs: backup, save, second run

// The local time a backup name stands for.
QDateTime stampOf(const QString &backupName)
{
    // Exactly twelve digits must stand right before ".conf", so a numbered copy such as
    // "..._2.conf" does not match.
    static const QRegularExpression pattern(QStringLiteral(R"(^.+_prefixed_tavel_(\d{12})\.conf$)"));
    const QRegularExpressionMatch m = pattern.match(backupName);
    if (!m.hasMatch())
        return {};
    // The name has only the last two digits of the year, so the century is put back first:
    // 201223140509 is read as 20201223140509. The result is local time, like the clock the test
    // compares it with.
    return QDateTime::fromString("20" + m.captured(1), QStringLiteral("yyyyMMddHHmmss"));
}

// One faulty reference among things that must come through untouched: a comment, a Cyrillic title
// and CRLF line ends. An XML writer would be likely to change the line ends, so they show whether
// the file was cut or written anew.
const std::string kRepairBody = "<!-- kept -->\r\n" + faultyReference("<AttachedView>v</AttachedView>") + "\r\n"
    + object({.tag = "DA.A", .x = 1, .y = 1}) + "\r\n" + view("Этаж", "f", object({.tag = "DA.B"})) + "\r\n";

TEST(CleanupRun, BacksUpTheFileBesideTheMapThenSaves)
{
    // The map named the window's way backs up into ..\settings\backup; a map chosen in
    // another folder into the folder backup beside it, whatever the working directory.
    struct Case {
        const char *name;
        QString file;   // relative to the installation
        bool relative;  // name it "..\<file>" from bin, else by its absolute path
        QString backupFolder;
    } cases[] = {{"default map", "settings/map.conf", true, "settings/backup"},
                 {"map elsewhere", "elsewhere/other.conf", false, "elsewhere/backup"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        // Qt does not make missing folders when a file is opened for writing, so the second case's
        // folder has to exist before the map is put there.
        QDir(inst.path("")).mkpath("elsewhere");
        const QByteArray original = QByteArray::fromStdString(mapXml(kRepairBody));
        putBytes(inst.path(c.file), original);
        // The default map is named "..\settings\map.conf", which leads to the installation only
        // from bin. The folder has to stay current through both runs and through the check of
        // backupPath, which may be relative too.
        CurrentDirectory cwd(inst.bin());
        const std::string mapPath =
            c.relative ? "..\\" + QString(c.file).replace('/', '\\').toStdString() : inst.path(c.file).toStdString();

        // The stamp in the name has no milliseconds. A run begun at 14:05:09.700 is stamped
        // 14:05:09, earlier than the moment just taken, so the lower bound is moved back by one
        // second.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
        AnalysisSession session;
        const RunResult result = session.run(mapPath);
        const QDateTime after = QDateTime::currentDateTime();
        ASSERT_TRUE(result.completed()) << result.error;
        EXPECT_EQ(result.faultyReferenceCount, 1u);
        EXPECT_TRUE(hasNode(result, "AttachedView - 1 (исправлено)"));

        const QString backupFolder = inst.path(c.backupFolder);
        const QStringList backups = filesIn(backupFolder);
        // An ASSERT, because the lines below take the first name of the list.
        ASSERT_EQ(backups.size(), 1);
        const QDateTime stamp = stampOf(backups.first());
        EXPECT_TRUE(stamp.isValid() && stamp >= before && stamp <= after) << backups.first().toStdString();
        EXPECT_EQ(QFileInfo(QString::fromStdString(result.backupPath)).absoluteFilePath(),
                  QDir(backupFolder).filePath(backups.first()));
        EXPECT_EQ(fileBytes(QDir(backupFolder).filePath(backups.first())), original);

        // Only the two elements went: the rest of their line and every other byte stayed.
        QByteArray expected = original;
        expected.replace("<Attached>bad</Attached><AttachedView>v</AttachedView>", "");
        EXPECT_EQ(fileBytes(inst.path(c.file)).toStdString(), expected.toStdString());

        // Taken after the first save and before the second run. Comparing bytes could not show
        // that the map had been written again with the same content; the file's identity is there
        // for that.
        const std::uint64_t identity = fileIdentity(inst.path(c.file));
        const RunResult again = session.run(mapPath);
        ASSERT_TRUE(again.completed()) << again.error;
        EXPECT_TRUE(hasNode(again, "AttachedView - 0"));
        EXPECT_FALSE(again.repairsWritten);
        EXPECT_EQ(fileIdentity(inst.path(c.file)), identity) << "a map with nothing to repair was written";
        EXPECT_EQ(filesIn(backupFolder).size(), 1);
        // The repair took away references only, so the second run must count the same primitives
        // as the first.
        EXPECT_EQ(again.primitives, result.primitives);
    }
}

struct EncodingCase {
    const char *name;
    // Names the encoding the test writes the text in. It is apart from the declaration because the
    // two can differ: the UTF-16LE file declares only "UTF-16" and leaves the byte order to its
    // mark, and one file declares nothing.
    const char *codec;
    const char *byteOrderMark; // the bytes the file starts with, empty for none
    std::string declaration;   // empty: none
};

void PrintTo(const EncodingCase &c, std::ostream *os) { *os << c.name; }

const EncodingCase kEncodings[] = {
    {"UTF-8 declared", "UTF-8", "", R"(<?xml version="1.0" encoding="UTF-8"?>)"},
    {"UTF-8 without declaration", "UTF-8", "", ""},
    {"UTF-8 with BOM", "UTF-8", "\xEF\xBB\xBF", R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>)"},
    {"UTF-16LE with BOM", "UTF-16LE", "\xFF\xFE", R"(<?xml version="1.0" encoding="UTF-16"?>)"},
    {"windows-1251 declared", "windows-1251", "", R"(<?xml version="1.0" encoding="windows-1251"?>)"},
};

class CleanupEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(CleanupEncoding, SavedFileKeepsEncodingDeclarationAndTitles)
{
    const EncodingCase &c = GetParam();
    // The titles use characters that windows-1251 has as well, "№" among them, so one text serves
    // for all the encodings.
    const std::string body = view("Этаж №1", "f", faultyReference() + object({.tag = "DA.Насос", .x = 3, .y = 4}));
    const std::string text = (c.declaration.empty() ? "" : c.declaration + "\r\n") + "<Configuration>"
        + view("Объект", "r", body) + "</Configuration>\r\n";
    Installation inst;
    // An empty mark in the table means none is written. The check of startsWith below then holds
    // for any bytes; for the two marked files it proves that the mark is really there before the
    // run.
    const bool withMark = *c.byteOrderMark != '\0';
    const QByteArray original = encodeAs(c.codec, text, withMark);
    ASSERT_TRUE(original.startsWith(c.byteOrderMark));
    putBytes(inst.mapFile(), original);
    RunOptions options;
    options.backupFolder = inst.backupFolder().toStdString();
    AnalysisSession session(options);
    const RunResult result = session.run(inst.mapFile().toStdString());
    ASSERT_TRUE(result.completed()) << result.error;
    ASSERT_TRUE(result.repairsWritten);
    EXPECT_EQ(fileBytes(QString::fromStdString(result.backupPath)), original);

    std::string expected = text;
    // The reference is cut from the text before it is encoded, and the result is encoded the way
    // the original was. A changed mark, declaration or character therefore shows as a difference.
    expected.erase(expected.find("<Attached>bad</Attached>"), std::string_view("<Attached>bad</Attached>").size());
    // Compared as hex so that a failure can be read: in UTF-16LE "<" is the bytes 3c 00, and the
    // zeros would spoil a plain printout.
    EXPECT_EQ(fileBytes(inst.mapFile()).toHex(' ').toStdString(), encodeAs(c.codec, expected, withMark).toHex(' ').toStdString());

    const RunResult again = session.run(inst.mapFile().toStdString());
    ASSERT_TRUE(again.completed()) << again.error;
    EXPECT_TRUE(hasNode(again, "AttachedView - 0"));
    const Strings &log = session.log().lines();
    // The session's log goes on from run to run, so the second run's part starts at its
    // firstLogLine. Its first two lines name the views, which shows that the saved titles still
    // decode to the same text.
    const Strings views(log.begin() + static_cast<std::ptrdiff_t>(again.firstLogLine),
                        log.begin() + static_cast<std::ptrdiff_t>(again.firstLogLine) + 2);
    EXPECT_EQ(views, (Strings{"    Объект", "    Объект : Этаж №1"}));
}

INSTANTIATE_TEST_SUITE_P(Files, CleanupEncoding, ::testing::ValuesIn(kEncodings),
                         [](const auto &info) { return caseName(info.param.name); });

// These objects look like faulty references but miss one condition apiece: an Attached element,
// the right type, the Attached as a direct child, or the type's letter case.
TEST(CleanupRun, NothingRemovedFromAnAttachedMeansNothingWritten)
{
    const struct {
        const char *name;
        std::string body;
    } cases[] = {
        {"AttachedView without Attached",
         object({.type = kAttachedKind, .extra = "<AttachedView>v</AttachedView><AttachedView>w</AttachedView>"})},
        {"Attached below another type", object({.type = kDoor, .tag = "DA.A", .extra = "<Attached>x</Attached>"})},
        {"Attached below a child element", object({.type = kAttachedKind, .extra = "<Notification><Attached>x</Attached></Notification>"})},
        {"type written in lower case",
         object({.type = "835b4201-a874-4e62-811c-370f9e4d93cf", .extra = "<Attached>x</Attached>"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        // The empty Tag is something the pruning would remove. It is added to every case to show
        // that pruning alone is no reason to write: without a repaired reference the map keeps
        // even its empty elements.
        const QByteArray original = QByteArray::fromStdString(mapXml(c.body + "<Tag/>"));
        putBytes(inst.mapFile(), original);
        const std::uint64_t identity = fileIdentity(inst.mapFile());
        CurrentDirectory cwd(inst.bin());
        AnalysisSession session;
        const RunResult result = session.run("..\\settings\\map.conf");
        ASSERT_TRUE(result.completed()) << result.error;
        EXPECT_EQ(result.faultyReferenceCount, 0u);
        EXPECT_TRUE(hasNode(result, "AttachedView - 0"));
        EXPECT_FALSE(result.repairsWritten);
        EXPECT_EQ(fileBytes(inst.mapFile()), original);
        EXPECT_EQ(fileIdentity(inst.mapFile()), identity);
        // The backup folder is made only when there is a backup to put in it.
        EXPECT_FALSE(QFileInfo::exists(inst.backupFolder()));
    }
}

// Maps in different folders, cleaned up in the same second from one working folder: each
// backup lands beside its own map, and a name already taken gets the next number.
TEST(CleanupRun, BackupsGoBesideEachMapAndNeverReplaceOne)
{
    Installation inst;
    ASSERT_TRUE(QDir().mkpath(inst.path("a/settings")) && QDir().mkpath(inst.path("b/settings")));
    // The two maps differ in their tag, so a backup that landed beside the wrong map would show in
    // its bytes.
    const QByteArray mapA = QByteArray::fromStdString(mapXml(faultyReference() + object({.tag = "DA.A"})));
    const QByteArray mapB = QByteArray::fromStdString(mapXml(faultyReference() + object({.tag = "DA.B"})));
    putBytes(inst.path("a/settings/map.conf"), mapA);
    putBytes(inst.path("b/settings/map.conf"), mapB);
    const CurrentDirectory cwd(inst.bin());
    ASSERT_TRUE(cwd.entered());
    RunOptions options;
    // A fixed clock gives the three runs the same stamp, 201223140509, so nothing but the folder
    // and the copy number can keep the backups apart.
    options.clock = [] { return QDateTime(QDate(2020, 12, 23), QTime(14, 5, 9)); };
    AnalysisSession session(options);

    const RunResult a = session.run("..\\a\\settings\\map.conf");
    const RunResult b = session.run("../b/settings/map.conf");
    // The first run has removed the faulty reference. Without the original put back, the third run
    // would find nothing to repair and make no backup, and the "_2" name would not be tried.
    putBytes(inst.path("a/settings/map.conf"), mapA);
    const RunResult again = session.run("../a/settings/map.conf");
    for (const RunResult *r : {&a, &b, &again})
        ASSERT_TRUE(r->completed() && r->repairsWritten) << r->error;

    EXPECT_EQ(filesIn(inst.path("a/settings/backup")),
              (QStringList{"map_prefixed_tavel_201223140509.conf", "map_prefixed_tavel_201223140509_2.conf"}));
    EXPECT_EQ(filesIn(inst.path("b/settings/backup")), QStringList{"map_prefixed_tavel_201223140509.conf"});
    EXPECT_EQ(fileBytes(inst.path("a/settings/backup/map_prefixed_tavel_201223140509.conf")), mapA);
    EXPECT_EQ(fileBytes(inst.path("a/settings/backup/map_prefixed_tavel_201223140509_2.conf")), mapA);
    EXPECT_EQ(fileBytes(inst.path("b/settings/backup/map_prefixed_tavel_201223140509.conf")), mapB);
    // The folder that "..\settings\backup" means from bin belongs to neither map and must not
    // appear.
    EXPECT_FALSE(QFileInfo::exists(inst.backupFolder()));
    EXPECT_EQ(QFileInfo(QString::fromStdString(again.backupPath)).absoluteFilePath(),
              QFileInfo(inst.path("a/settings/backup/map_prefixed_tavel_201223140509_2.conf")).absoluteFilePath());

    // The saved map by its absolute path, whatever the separators it was named with.
    EXPECT_EQ(again.savedMapPath, QFileInfo(inst.path("a/settings/map.conf")).absoluteFilePath().toStdString());
    EXPECT_EQ(a.savedMapPath, again.savedMapPath);
}

// Apart from what the clean-up removes, the saved map reads back node for node as the
// original: blanks, CDATA, comments, processing instructions, references, attributes.
TEST(CleanupRun, SavedMapReadsBackAsTheOriginal)
{
    // The character references matter most: an XML reader turns a raw tab or line break in an
    // attribute into a blank, and a raw carriage return in text into a line feed. If saving
    // replaced "&#9;" or "&#13;" by the character itself, the map would read back differently.
    const std::string kept = "<Label> </Label><Label>\t\n</Label><DefaultLabel><![CDATA[ <b>&amp; ]]></DefaultLabel>"
                             "<!-- a comment\n over lines --><?app x=\"1\"?>"
                             "<Font color=\"a&#9;b&#10;c&#13;d &lt;&amp;&gt;&quot;'\"><FaceName>x&#13;y&#10;z&#x416;</FaceName></Font>";
    const std::string second = object({.tag = "DA.A", .x = 1, .y = 2, .id = "D", .extra = kept});
    // The same pieces build the original and the expected map; the Attached element is the one
    // difference.
    const std::string original =
        mapXml(object({.type = kAttachedKind, .id = "F", .extra = "<Attached>bad</Attached>" + kept}) + "\n" + second);
    const std::string expected = mapXml(object({.type = kAttachedKind, .id = "F", .extra = kept}) + "\n" + second);
    for (const bool crlf : {false, true}) {
        std::string text = original;
        if (crlf)
            text = QString::fromStdString(text).replace("\n", "\r\n").toStdString();
        Installation inst;
        putBytes(inst.mapFile(), QByteArray::fromStdString(text));
        RunOptions options;
        options.backupFolder = inst.backupFolder().toStdString();
        const RunResult result = AnalysisSession(options).run(inst.mapFile().toStdString());
        ASSERT_TRUE(result.completed() && result.repairsWritten) << result.error;

        const QByteArray saved = fileBytes(inst.mapFile());
        EXPECT_EQ(saved.contains("\r\n"), crlf);
        std::string expectedText = expected;
        if (crlf)
            expectedText = QString::fromStdString(expectedText).replace("\n", "\r\n").toStdString();
        EXPECT_EQ(saved.toStdString(), expectedText);
        // The expected document has plain line feeds in both passes. An XML reader turns CRLF into
        // a line feed, so the saved map must read back the same with either line end.
        EXPECT_EQ(documentLines(saved), documentLines(QByteArray::fromStdString(expected))) << saved.toStdString();
    }
}

TEST(CleanupRun, MarkupInsideTagFailsBeforeAnythingIsWritten)
{
    // Elements the walk does not read, so only the pruning meets them.
    const struct {
        const char *name;
        std::string body;
    } cases[] = {
        {"Tag on a view", "<Tag><b>x</b></Tag>"},
        {"Transformation of an object without nested ones",
         object({.type = kDoor, .tag = "DA.A", .extra = "<Transformation><m/></Transformation>"})},
        {"DSetJSON beside a Tag with text", object({.type = kDoor, .tag = "DA.A", .extra = "<DSetJSON><j/></DSetJSON>"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        // The faulty reference gives the run a repair to save. Without it nothing would be written
        // anyway, and the checks that the map and its folder are unchanged would prove nothing.
        const QByteArray original = QByteArray::fromStdString(mapXml(faultyReference() + c.body));
        putBytes(inst.mapFile(), original);
        const std::uint64_t identity = fileIdentity(inst.mapFile());
        RunOptions options;
        options.backupFolder = inst.backupFolder().toStdString();
        AnalysisSession session(options);
        const RunResult result = session.run(inst.mapFile().toStdString());
        EXPECT_EQ(result.outcome, RunResult::Outcome::Failed);
        EXPECT_NE(result.error.find("does not contain a single text node"), std::string::npos) << result.error;
        EXPECT_EQ(fileBytes(inst.mapFile()), original);
        EXPECT_EQ(fileIdentity(inst.mapFile()), identity);
        EXPECT_EQ(filesIn(inst.path("settings")), QStringList{"map.conf"}) << "no backup, no temporary file";
    }
}

// The saved map keeps its bits, however unusual, and the backup gets them too (its temporary
// file is made for the owner alone).
TEST(CleanupRun, SaveAndBackupKeepThePermissionsOfTheMap)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows files have no permission bits; their attributes are checked in MapSavedOnWindows";
#else
    // Some of these are modes a newly created file would not get by itself: under the common umask
    // 022, 0664 would lose its group write bit. The trace prints them in decimal, so 0600 appears
    // as 384.
    for (const unsigned mode : {0600u, 0640u, 0604u, 0664u, 0755u}) {
        SCOPED_TRACE(mode);
        Installation inst;
        putBytes(inst.mapFile(), QByteArray::fromStdString(mapXml(faultyReference())));
        // Set after the file is written, since chmod, unlike creating a file, is not narrowed by
        // the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(inst.mapFile()).constData(), mode), 0);
        RunOptions options;
        options.backupFolder = inst.backupFolder().toStdString();
        const RunResult result = AnalysisSession(options).run(inst.mapFile().toStdString());
        ASSERT_TRUE(result.completed()) << result.error;
        ASSERT_TRUE(result.repairsWritten);
        EXPECT_EQ(fileMode(inst.mapFile()), mode);
        EXPECT_EQ(fileMode(QString::fromStdString(result.backupPath)), mode) << "backup";
    }
#endif
}

// ---------------------------------------------------------------------------------------------
// No save without a backup

TEST(CleanupFailure, BackupFolderThatCannotBeMadeLeavesAnAnalysis)
{
    // The folder's missing parent is not made for it: only the last folder of the path may be new.
    // The causes are the system's own texts for ENOENT and ENOTDIR.
    const struct {
        const char *name;
        QString backupFolder; // relative to the installation
        bool fileInTheWay;
        const char *cause;
    } cases[] = {
        {"its parent is missing", "missing/backup", false, "No such file or directory"},
        {"a file stands where it should be", "settings/backup", true, "Not a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        const QByteArray original = QByteArray::fromStdString(mapXml(faultyReference()));
        putBytes(inst.mapFile(), original);
        const std::uint64_t identity = fileIdentity(inst.mapFile());
        if (c.fileInTheWay)
            putBytes(inst.path(c.backupFolder), "not a folder");
        RunOptions options;
        options.backupFolder = inst.path(c.backupFolder).toStdString();
        AnalysisSession session(options);
        const RunResult result = session.run(inst.mapFile().toStdString());
        // The report of an analysis that writes nothing, and why nothing was written.
        EXPECT_EQ(result.outcome, RunResult::Outcome::Completed);
        // The run still completes; the refusal is reported beside the analysis, not as an error of
        // the run. An ASSERT, because the next check dereferences it.
        ASSERT_TRUE(result.writeRefusal);
        EXPECT_NE(std::string(result.writeRefusal->what())
                      .find("backup folder " + options.backupFolder + ": " + c.cause + "; the map was not changed"),
                  std::string::npos)
            << result.writeRefusal->what();
        EXPECT_FALSE(result.repairsWritten);
        // The reference is still counted, as the map still has it; a saved repair adds
        // "(исправлено)" to this node.
        EXPECT_TRUE(hasNode(result, "AttachedView - 1"));
        EXPECT_EQ(fileBytes(inst.mapFile()), original);
        EXPECT_EQ(fileIdentity(inst.mapFile()), identity);
        // The file that stood in the way must still be there, and no temporary file may be left
        // beside the map.
        EXPECT_EQ(filesIn(inst.path("settings")), (c.fileInTheWay ? QStringList{"backup", "map.conf"}
                                                                   : QStringList{"map.conf"}));
    }
}

TEST(CleanupFailure, BackupNameTakenByAFolderGoesToTheNextNumber)
{
    // Nothing may replace the folder that has the backup's name.
    Installation inst;
    const QByteArray original = QByteArray::fromStdString(mapXml(faultyReference()));
    putBytes(inst.mapFile(), original);
    const QDateTime when(QDate(2021, 2, 3), QTime(4, 5, 6));
    const std::string folder = inst.backupFolder().toStdString();
    // cleanUpMap is given the same folder, map and time below, so this is the name it tries first:
    // the stamp is 210203040506. Making the folder here also makes the backup folder above it.
    const QString taken = localPath(backupFileName(folder, inst.mapFile().toStdString(), when));
    ASSERT_TRUE(QDir().mkpath(taken));

    const MapOutline outline = readMapOutline(original);
    const std::string backup =
        cleanUpMap(planCleanUp(outline.cleanup, outline.encoding), original, inst.mapFile().toStdString(), folder, when)
            .backupPath;
    EXPECT_TRUE(QFileInfo(taken).isDir());
    EXPECT_TRUE(backup.ends_with("map_prefixed_tavel_210203040506_2.conf")) << backup;
    EXPECT_EQ(fileBytes(QString::fromStdString(backup)), original);
    // A taken name is no refusal: with its backup under the next number, the map is saved.
    EXPECT_NE(fileBytes(inst.mapFile()), original);
}

} // namespace
} // namespace mapanalyzer
