/*
 * Checks the repair that gives Object elements of a map identifiers of their own, on files through
 * fixObjectIds and on plain text through giveObjectsOwnIds. The file tests write exact bytes into
 * a temporary folder, run the repair and then compare bytes, time stamp and backup folder, so that
 * a needless write shows as much as a wrong one. Identifiers made there are not known beforehand,
 * so the expected maps carry a marker that matchesWithFreshGuids resolves. The text tests hand in
 * CountingIds instead and can compare the result exactly. The last test works out its own
 * expectations with a plain search through the collator.
 */
#include "map/LocaleCollator.h"
#include "map/MapError.h"
#include "map/MapPath.h"
#include "repair/ObjectIdRepair.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <string>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace mapanalyzer {
namespace {

using namespace std::string_literals;

// A raw angle bracket cannot stand in an attribute value of well-formed XML, so the marker cannot
// be taken for text that a case carries.
const std::string kGuid = "<GUID>"; // a fresh identifier in an expected map
// An attribute beside the id, with a value that has to come through every edit unchanged.
const std::string kType = "type=\"11111111-2222-1111-1111-111111111111\"";

struct RepairCase {
    const char *name;
    std::string map;      // the file's bytes
    // Counts inserted ids as well as replaced ones; the dry run has to report the same number as
    // the real one.
    int replaced;
    std::string expected; // the bytes afterwards; empty: the file is not written at all
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const RepairCase &c, std::ostream *os)
{
    *os << c.name;
}

std::string doc(const std::string &body) { return "<Configuration>" + body + "</Configuration>"; }

// In the case about reading ids as XML does, a literal tab in an attribute value is read as a
// space, so the second id becomes "A B" and repeats the first. A tab written as a character
// reference stays a tab, which leaves the third id alone: one replacement among three objects. An
// empty or missing id is replaced even where no other object shares it. The row with missing ids
// therefore counts three: two objects with only a type, and the bare one nested in the second.
const RepairCase kCases[] = {
    {"no duplicates, no write", doc("<Object id=\"A\" " + kType + "/>\n<Object id=\"B\"/>"), 0, ""},
    {"three repeats get two different identifiers",
     doc("\r\n<Object id=\"A\"/>\r\n<Object id=\"A\"/>\r\n<Object id=\"A\"/>\r\n"), 2,
     doc("\r\n<Object id=\"A\"/>\r\n<Object id=\"" + kGuid + "\"/>\r\n<Object id=\"" + kGuid + "\"/>\r\n")},
    {"letter case is ignored", doc("<Object id=\"abc-Ж\"/>\n<Object id=\"ABC-ж\"/>\n"), 1,
     doc("<Object id=\"abc-Ж\"/>\n<Object id=\"" + kGuid + "\"/>\n")},
    {"type before id: only the id value changes",
     doc("<Object " + kType + " id=\"A1\" X=\"A1\"/>\n<Object " + kType + " id=\"A1\" X=\"A1\"/>\n"), 1,
     doc("<Object " + kType + " id=\"A1\" X=\"A1\"/>\n<Object " + kType + " id=\"" + kGuid + "\" X=\"A1\"/>\n")},
    {"references to the id stay", doc("<Object id=\"5\"/>\n<Object id='5'/>\n<Link target=\"5\"/>"), 1,
     doc("<Object id=\"5\"/>\n<Object id='" + kGuid + "'/>\n<Link target=\"5\"/>")},
    {"every empty id gets one", doc("<Object id=\"\"/>\n<Object " + kType + " id=\"\"></Object>\n"), 2,
     doc("<Object id=\"" + kGuid + "\"/>\n<Object " + kType + " id=\"" + kGuid + "\"></Object>\n")},
    {"a missing id is inserted after <Object",
     doc("<Object " + kType + "/>\n<Object\t" + kType + "><Object/></Object>"), 3,
     doc("<Object id=\"" + kGuid + "\" " + kType + "/>\n<Object id=\"" + kGuid + "\"\t" + kType + "><Object id=\""
         + kGuid + "\"/></Object>")},
    {"a start tag over several lines, mixed line ends kept",
     doc("<Object id=\"A\"/>\n<Object\r\n  " + kType + "\r  id=\"A\"\n/>\r\n"), 1,
     doc("<Object id=\"A\"/>\n<Object\r\n  " + kType + "\r  id=\"" + kGuid + "\"\n/>\r\n")},
    {"several objects on one line", doc("<Object id=\"A\"/><Object id=\"A\"/>"), 1,
     doc("<Object id=\"A\"/><Object id=\"" + kGuid + "\"/>")},
    {"other names are no objects", doc("<object id=\"A\"/><Objects id=\"A\"/><Object id=\"A\"/><Object  id=\"B\"/>"), 0,
     ""},
    {"markup in comments, CDATA and attribute values is no tag",
     doc("<!-- <Object id=\"A\"/> --><![CDATA[<Object id=\"A\"/>]]><?p <Object id=\"A\"/>?>"
         "<Label t=\"&lt;Object id=&quot;A&quot;\"/><Object id=\"A\"/>"),
     0, ""},
    {"markup in the DOCTYPE is no tag",
     "<!DOCTYPE Configuration [<!ENTITY e \"x><Object id='A'/>\"> <!-- <Object id=\"A\"/> -->]>"
         + doc("<Object id=\"A\"/>"),
     0, ""},
    {"ids compare as XML reads them", doc("<Object id=\"A B\"/><Object id=\"&#65;\tB\"/><Object id=\"A&#9;B\"/>"), 1,
     doc("<Object id=\"A B\"/><Object id=\"" + kGuid + "\"/><Object id=\"A&#9;B\"/>")},
    {"LF stays LF, no line end added", doc("<Object id=\"A\"/>\n<Object id=\"A\"/>\n<Container/>"), 1,
     doc("<Object id=\"A\"/>\n<Object id=\"" + kGuid + "\"/>\n<Container/>")},
    {"UTF-8 byte order mark kept",
     "\xEF\xBB\xBF" + doc("<Object id=\"A\" Name=\"Дверь\"/>\r\n<Object id=\"A\" Name=\"Лифт\"/>\r\n"), 1,
     "\xEF\xBB\xBF" + doc("<Object id=\"A\" Name=\"Дверь\"/>\r\n<Object id=\"" + kGuid + "\" Name=\"Лифт\"/>\r\n")},
    {"Windows-1251 bytes kept",
     "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
         + doc("<Object id=\"A\" Name=\"\xC4\xE2\xE5\xF0\xFC\x98\"/>\r\n<Object id=\"A\" Name=\"\xA8\xB9\"/>"),
     1,
     "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
         + doc("<Object id=\"A\" Name=\"\xC4\xE2\xE5\xF0\xFC\x98\"/>\r\n<Object id=\"" + kGuid + "\" Name=\"\xA8\xB9\"/>")},
};

// Checks `actual` against `expected` in which every kGuid stands for a fresh identifier:
// 36 upper-case hex digits and dashes, each one different.
testing::AssertionResult matchesWithFreshGuids(const std::string &actual, const std::string &expected)
{
    // Anchored, so all 36 characters have to fit; lower-case digits or a shorter piece fail.
    static const QRegularExpression guidForm(
        QRegularExpression::anchoredPattern("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    // Holds only the identifiers found at markers, so it proves them different from each other,
    // not from the ids that stand in the literal text.
    std::set<std::string> seen;
    // Two positions are needed because the texts drift apart: the marker takes 6 bytes and an
    // identifier 36, so each marker passed puts this one 30 bytes further ahead of the other.
    std::size_t a = 0;
    std::size_t e = 0;
    while (e < expected.size()) {
        const std::size_t marker = expected.find(kGuid, e);
        // Length of the text up to the next marker, or up to the end when none is left. It is 0
        // when a marker stands at the current position, and comparing nothing then succeeds.
        const std::size_t literal = (marker == std::string::npos ? expected.size() : marker) - e;
        // The position cannot lie beyond the end of the actual text, which would make compare
        // throw: it only moves past bytes that were just found equal or past a full identifier.
        if (actual.compare(a, literal, expected, e, literal) != 0)
            return testing::AssertionFailure() << "differs near byte " << a << ":\n" << actual;
        a += literal;
        e += literal;
        if (marker == std::string::npos)
            break;
        // Near the end of the text this yields fewer than 36 characters, which the pattern then
        // rejects.
        const std::string guid = actual.substr(a, 36);
        // The form is tested first, so only well-formed identifiers enter the set; the insertion
        // reports false for one that occurred at an earlier marker.
        if (!guidForm.match(QString::fromStdString(guid)).hasMatch() || !seen.insert(guid).second)
            return testing::AssertionFailure() << "no fresh GUID at byte " << a << ":\n" << actual;
        a += 36;
        e += kGuid.size();
    }
    // The loop follows the expected text only, so bytes added after it are noticed here and
    // nowhere else.
    if (a != actual.size())
        return testing::AssertionFailure() << "extra bytes from byte " << a << ":\n" << actual;
    return testing::AssertionSuccess();
}

// Each test gets a new instance and with it an empty temporary folder, which is removed again when
// the instance is destroyed. The map under test is map.conf in that folder.
class ObjectIdRepairTest : public ::testing::Test {
protected:
    // A fatal failure here keeps GoogleTest from running the test body, which could do nothing
    // useful without the folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    std::string mapPath() const { return dir_.filePath("map.conf").toStdString(); }

    // Returns nothing because the ASSERT macros need a void function. A failed ASSERT leaves only
    // this method, and the calling test goes on with its failure recorded.
    void putMap(const std::string &bytes) const
    {
        QFile f(dir_.filePath("map.conf"));
        // Opened without the Text flag, so that no platform translates the line ends the cases are
        // about.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // Closing flushes the buffered bytes. Were the time set before that, the late write would
        // move it to the present.
        f.close();
        // An old time stamp, so that any rewrite shows in it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Needs an open file, hence the second open. Nothing is written through it, so closing it
        // leaves the old time in place.
        ASSERT_TRUE(f.setFileTime(kOldTime, QFileDevice::FileModificationTime));
    }

    std::string mapBytes() const
    {
        QFile f(dir_.filePath("map.conf"));
        // EXPECT instead of ASSERT, since the method returns a value; a map that cannot be opened
        // reads as empty and fails the comparison as well.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }

    // Builds a new QFileInfo on each call, because one kept from before could answer from its
    // cache.
    QDateTime mapTime() const { return QFileInfo(dir_.filePath("map.conf")).lastModified(); }

    // Whole seconds, so that a file system with coarse time stamps can hand back the same value.
    const QDateTime kOldTime = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    const LocaleCollator collator_;
    QTemporaryDir dir_;
};

class ObjectIdRepairCases : public ObjectIdRepairTest, public ::testing::WithParamInterface<RepairCase> {};

// Both runs use the same file, and the dry one has to come first: the real run is then known to
// start from the untouched bytes.
TEST_P(ObjectIdRepairCases, ReplacesRepeatedIdentifiers)
{
    const RepairCase &c = GetParam();
    putMap(c.map);
    const ObjectIdRepairResult dry = fixObjectIds(mapPath(), collator_, {.dryRun = true});
    EXPECT_EQ(dry.replaced, c.replaced);
    EXPECT_FALSE(dry.written);
    EXPECT_EQ(mapBytes(), c.map);
    // Equal bytes alone would not rule out that the file was written again with the same content;
    // the old time does.
    EXPECT_EQ(mapTime(), kOldTime);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("backup")));

    const ObjectIdRepairResult result = fixObjectIds(mapPath(), collator_);
    EXPECT_EQ(result.replaced, c.replaced);
    EXPECT_EQ(result.written, c.replaced > 0);
    if (c.replaced == 0) {
        EXPECT_EQ(mapBytes(), c.map);
        EXPECT_EQ(mapTime(), kOldTime);
        // Without a write there is no backup to name, so the path is empty.
        EXPECT_EQ(result.backupPath, "");
    } else {
        // Only here does the row's expected text count; in rows without replacements it is empty
        // and means that nothing is written.
        EXPECT_TRUE(matchesWithFreshGuids(mapBytes(), c.expected));
        QFile backup(QString::fromStdString(result.backupPath));
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly)) << result.backupPath;
        EXPECT_EQ(backup.readAll().toStdString(), c.map);
        // The backup has to lie directly in the folder named backup beside the map, not in a
        // folder below it.
        EXPECT_EQ(QFileInfo(backup).absolutePath(), QDir(dir_.filePath("backup")).absolutePath());
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, ObjectIdRepairCases, ::testing::ValuesIn(kCases), [](const auto &info) {
    std::string name = info.param.name;
    // GoogleTest accepts only letters, digits and underscores in these names, so "no duplicates,
    // no write" becomes "no_duplicates__no_write". Two rows must not end up with the same name.
    // The cast matters because isalnum is undefined for negative char values.
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST_F(ObjectIdRepairTest, Utf16MapIsWrittenBackInUtf16)
{
    // The two ids differ only in letter case, so the second one is the repeat.
    putMap(test::encodeAs("UTF-16LE", doc("<Object id=\"A\"/>\n<Object id=\"a\"/>"), true).toStdString());
    ASSERT_EQ(fixObjectIds(mapPath(), collator_).replaced, 1);
    const QByteArray bytes = QByteArray::fromStdString(mapBytes());
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // Skips the two bytes of the byte order mark and counts 16-bit units, not bytes, in what
    // remains.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                            (bytes.size() - 2) / 2);
    EXPECT_TRUE(matchesWithFreshGuids(text.toStdString(), doc("<Object id=\"A\"/>\n<Object id=\"" + kGuid + "\"/>")));
}

TEST_F(ObjectIdRepairTest, MapThatIsNotWellFormedIsRefusedUntouched)
{
    const std::string broken = doc("<Object id=\"A\"/>\n<Object id=\"A\" id=\"B\"/>");
    putMap(broken);
    try {
        fixObjectIds(mapPath(), collator_);
        FAIL() << "no error";
    } catch (const MapError &e) {
        EXPECT_NE(std::string(e.what()).find("line 2, column"), std::string::npos) << e.what();
        // The message begins with the position and the path travels separately in the details, so
        // a front end that puts the file name in front does not print it twice.
        EXPECT_TRUE(std::string(e.what()).starts_with("XML error at ")) << "the front end names the file: " << e.what();
        EXPECT_EQ(e.details().path, localPath(mapPath()).toStdString());
    }
    EXPECT_EQ(mapBytes(), broken);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("backup")));
}

// The last word before the backup: only asked when something is to be written, and what it
// throws leaves no backup and the map as it was.
TEST_F(ObjectIdRepairTest, BeforeWriteIsAskedRightBeforeTheBackup)
{
    // A type of its own, unrelated to MapError and std::exception, shows that the exception
    // reaches the caller as it was thrown.
    struct Stop {};
    const struct {
        const char *name;
        std::string map;
        bool dryRun;
        bool asked;
    } cases[] = {
        {"repeats", doc("<Object id=\"A\"/>\n<Object id=\"A\"/>"), false, true},
        {"no repeats", doc("<Object id=\"A\"/>\n<Object id=\"B\"/>"), false, false},
        {"dry run", doc("<Object id=\"A\"/>\n<Object id=\"A\"/>"), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        putMap(c.map);
        ObjectIdRepairOptions options;
        options.dryRun = c.dryRun;
        bool asked = false;
        // Throws whenever it is called, so the cases that expect no exception also prove that it
        // was not called.
        options.beforeWrite = [&] {
            asked = true;
            throw Stop{};
        };
        if (c.asked)
            EXPECT_THROW(fixObjectIds(mapPath(), collator_, options), Stop);
        else
            EXPECT_NO_THROW(fixObjectIds(mapPath(), collator_, options));
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(mapBytes(), c.map);
        EXPECT_EQ(mapTime(), kOldTime);
        // All cases share one folder, so a backup folder left by one of them would also fail those
        // after it.
        EXPECT_FALSE(QFileInfo::exists(dir_.filePath("backup")));
    }
}

// What the findings list as duplicate identifiers is what FixObjID mends: after it, the
// next run lists none.
TEST_F(ObjectIdRepairTest, NextRunListsNoDuplicateIds)
{
    // Six objects are listed before the repair: two with A1, two with an empty id and two without
    // any. Five are replaced, because the first A1 keeps its id.
    for (const char *lineEnd : {"\n", "\r\n"}) {
        const std::string objects = test::object({.tag = "DA.1", .id = "A1"}) + lineEnd
            + "<Object type=\"" + test::kDoor + "\" id=\"A1\"><Tag>DA.2</Tag></Object>" + lineEnd
            + "<Object type=\"" + test::kDoor + "\" id=\"\"><Tag>DA.3</Tag></Object>" + lineEnd
            + "<Object type=\"" + test::kDoor + "\" id=\"\"><Tag>DA.4</Tag></Object>" + lineEnd
            + "<Object type=\"" + test::kDoor + "\"><Tag>DA.5</Tag></Object>" + lineEnd
            + "<Object type=\"" + test::kDoor + "\"><Tag>DA.6</Tag></Object>" + lineEnd;
        putMap(test::mapXml(objects));
        // Reads the file anew on each call, so the same lambda serves for the state before and
        // after the repair.
        const auto duplicates = [&] {
            const test::RunOutput run = test::runMap(mapBytes());
            return test::linesBelow(run.result.tree, "Обнаруженные неточности");
        };
        const auto before = duplicates();
        EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](const std::string &l) {
            return l.starts_with("Дублирование ObjectID - 6");
        })) << lineEnd;
        // Counted in the file as written, so whatever line ends mapXml adds are in both numbers.
        const qsizetype lineEnds = QByteArray::fromStdString(mapBytes()).count(lineEnd);
        EXPECT_EQ(fixObjectIds(mapPath(), collator_).replaced, 5);
        EXPECT_EQ(QByteArray::fromStdString(mapBytes()).count(lineEnd), lineEnds) << lineEnd;
        const auto after = duplicates();
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const std::string &l) {
            return l == "Дублирование ObjectID - 0";
        })) << testing::PrintToString(after);
    }
}

TEST_F(ObjectIdRepairTest, RepairedMapHasNoRepeatsLeft)
{
    // The first A stays; the lower-case a, both empty ids and the last A are replaced, which makes
    // four.
    putMap(doc("<Object id=\"A\"/>\n<Object id=\"a\"/>\n<Object id=\"\"/>\n<Object id=\"\"/>\n<Object id=\"A\"/>\n"));
    EXPECT_EQ(fixObjectIds(mapPath(), collator_).replaced, 4);
    const ObjectIdRepairResult again = fixObjectIds(mapPath(), collator_);
    EXPECT_EQ(again.replaced, 0);
    EXPECT_FALSE(again.written);
}

TEST_F(ObjectIdRepairTest, MapAndBackupKeepTheMapsPermissionBits)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows files have no permission bits";
#else
    // Under a umask of 022 a file created with mode 0660 ends up as 0640, so merely creating the
    // new file would not do; the bits have to be set on it. The owner may read and write in all
    // three modes, which putMap needs in the next round.
    for (const unsigned mode : {0640u, 0604u, 0660u}) {
        SCOPED_TRACE(mode);
        putMap(doc("<Object id=\"A\"/>\n<Object id=\"A\"/>\n"));
        ASSERT_EQ(::chmod(mapPath().c_str(), mode), 0);
        const ObjectIdRepairResult result = fixObjectIds(mapPath(), collator_);
        // Fatal, because without a write the backup path used below would be empty.
        ASSERT_TRUE(result.written);
        EXPECT_EQ(test::fileMode(QString::fromStdString(mapPath())), mode);
        EXPECT_EQ(test::fileMode(QString::fromStdString(result.backupPath)), mode) << "backup";
        // Lets the next round start without a backup folder.
        QDir(dir_.filePath("backup")).removeRecursively();
    }
#endif
}

TEST_F(ObjectIdRepairTest, MissingMapIsAnErrorNamingIt)
{
    // No map is put in place first. Unlike an XML error, whose text leaves the path to the
    // details, this message has to contain the path itself.
    try {
        fixObjectIds(mapPath(), collator_);
        FAIL() << "no error";
    } catch (const MapError &e) {
        EXPECT_NE(std::string(e.what()).find(mapPath()), std::string::npos) << e.what();
    }
}

// The identifiers a test hands out: of different lengths, so that an edit placed by a wrong
// offset shows in the text.
class CountingIds {
public:
    QString operator()()
    {
        ++count_;
        // The number of added letters cycles through 3, 6, 9 and 0: the calls give 1xxx, 2xxxxxx,
        // 3xxxxxxxxx, 4 and then 5xxx. The leading number keeps the identifiers distinct.
        return QString::number(count_) + QString(count_ % 4 * 3, u'x');
    }

private:
    // Starts at 0 in each instance, so a second instance repeats the same sequence and can supply
    // the expected identifiers.
    int count_ = 0;
};

struct Change {
    int line;
    const char *oldId;
    // Tells an object without the attribute from one with an empty id; the old id is empty for
    // both.
    bool missing;
};

struct TextCase {
    const char *name;
    const char *text;
    const char *expected; // with CountingIds' identifiers
    // In the order of the text. Objects that keep their id have no entry.
    std::vector<Change> changes;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

// Identifiers are handed out in text order, whatever the reason for the change: in the first row
// the missing id gets 1xxx, the repeat 2xxxxxx, the empty one 3xxxxxxxxx and the b gets 4. The
// second row has no root element, so its first and last edits lie close to the ends of the text.
// In the third, LF, CR LF and a lone CR each end one line.
const TextCase kTextCases[] = {
    {"an inserted id beside replaced ones",
     "<R><Object id=\"Long-Identifier-1\"/><Object/><Object id=\"long-identifier-1\"/><Object id=\"\"/>"
     "<Object id=\"B\"/><Object id=\"b\"/></R>",
     "<R><Object id=\"Long-Identifier-1\"/><Object id=\"1xxx\"/><Object id=\"2xxxxxx\"/>"
     "<Object id=\"3xxxxxxxxx\"/><Object id=\"B\"/><Object id=\"4\"/></R>",
     {{1, "", true}, {1, "long-identifier-1", false}, {1, "", false}, {1, "b", false}}},
    {"edits as near the start and the end as the markup allows",
     "<Object/><Object id=\"A\"/><Object id=\"a\"/>", "<Object id=\"1xxx\"/><Object id=\"A\"/><Object id=\"2xxxxxx\"/>",
     {{1, "", true}, {1, "a", false}}},
    {"line numbers across LF, CR LF and CR",
     "<R>\r\n<Object id=\"A\"/>\r<Object id=\"a\"/>\n<Object\r\n  id=\"A\"/>\r\n\r\n<Object/>\r</R>\n",
     "<R>\r\n<Object id=\"A\"/>\r<Object id=\"1xxx\"/>\n<Object\r\n  id=\"2xxxxxx\"/>\r\n\r\n<Object id=\"3xxxxxxxxx\"/>\r</R>\n",
     {{3, "a", false}, {5, "A", false}, {7, "", true}}},
};

class GiveObjectsOwnIdsCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(GiveObjectsOwnIdsCases, EditsTheTextAndTellsWhere)
{
    const TextCase &c = GetParam();
    QString text = QString::fromUtf8(c.text);
    CountingIds ids;
    const std::vector<ObjectIdChange> changes = giveObjectsOwnIds(text, LocaleCollator(), ids);
    EXPECT_EQ(text.toStdString(), c.expected);
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(changes.size(), c.changes.size());
    CountingIds expectedIds;
    for (std::size_t k = 0; k < changes.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(changes[k].line, c.changes[k].line);
        EXPECT_EQ(changes[k].oldId.toStdString(), c.changes[k].oldId);
        EXPECT_EQ(changes[k].missing, c.changes[k].missing);
        // Called once per entry, so the k-th change has to carry the k-th identifier handed out.
        EXPECT_EQ(changes[k].newId, expectedIds());
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, GiveObjectsOwnIdsCases, ::testing::ValuesIn(kTextCases), [](const auto &info) {
    std::string name = info.param.name;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// Many objects on many lines, with identifiers that only the collator of some locales finds
// equal: an identifier is replaced exactly when an earlier one compares equal to it, however
// the identifiers are sorted to find that out.
TEST(GiveObjectsOwnIds, ReplacesExactlyWhatEqualsAnEarlierIdentifier)
{
    // Both forms are kept because they serve different ends: the value decides whether two ids are
    // equal, while the reported old id is the raw text.
    struct Written {
        const char16_t *raw;   // in the file
        const char16_t *value; // as XML reads it
    };
    const Written pool[] = {
        {u"Ж-1", u"Ж-1"}, {u"ж-1", u"ж-1"}, {u"I", u"I"}, {u"i", u"i"}, {u"İ", u"İ"}, {u"ı", u"ı"},
        {u"ccs", u"ccs"}, {u"cscs", u"cscs"}, {u"CSCS", u"CSCS"}, {u"aa", u"aa"}, {u"å", u"å"},
        {u"Ａ", u"Ａ"}, {u"A", u"A"}, {u"&#65;", u"A"}, {u"a\u00ADb", u"a\u00ADb"}, {u"ab", u"ab"},
        {u"a-b", u"a-b"}, {u"é", u"é"}, {u"e\u0301", u"e\u0301"}, {u"A\tB", u"A B"}, {u"a b", u"a b"},
        {u"A&#9;B", u"A\tB"}, {u"&lt;x&gt;", u"<x>"},
    };
    // Each one is followed by a tag, so a lone CR cannot merge with a following LF into one line
    // end.
    const char16_t *const lineEnds[] = {u"\n", u"\r\n", u"\r"};
    for (const char *locale : {"en_US", "ru_RU", "tr_TR", "hu_HU", "da_DK"}) {
        SCOPED_TRACE(locale);
        const LocaleCollator collator{QLocale(QString::fromLatin1(locale))};
        QString text = QStringLiteral("<Configuration>\n");
        QString expected = text;
        std::vector<ObjectIdChange> expectedChanges;
        std::vector<QString> earlier; // the values met, each once
        CountingIds expectedIds;
        // Enough objects for the identifiers to be sorted in several parts.
        const auto object = [](const QString &id, const QString &lineEnd) {
            // A null string writes an object without the attribute, while an empty one that is not
            // null writes an empty id.
            return (id.isNull() ? QStringLiteral("<Object/>") : QStringLiteral("<Object id=\"") + id + QStringLiteral("\"/>"))
                + lineEnd;
        };
        for (int i = 0; i < 3000; ++i) {
            // 7919 shares no factor with 100, so each block of 100 objects takes every kind once:
            // 5 without an id, 5 with an empty one, 40 from the pool and 50 with a number of their
            // own. Object 1 has kind 19 and takes pool entry 31 % 23 = 8, CSCS.
            const int kind = i * 7919 % 100;
            const QString lineEnd = QString::fromUtf16(lineEnds[i % 3]);
            const int line = i + 2;
            if (kind < 5) {
                text += object(QString(), lineEnd);
                const QString fresh = expectedIds();
                expected += object(fresh, lineEnd);
                expectedChanges.push_back({line, QString(), true, fresh});
                continue;
            }
            const Written &written = kind < 10 ? Written{u"", u""} : pool[i * 31 % std::size(pool)];
            // Ids such as U57 add many distinct values, so the pool's equal ones lie far apart
            // among them.
            const QString raw = kind < 50 ? QString::fromUtf16(written.raw) : QStringLiteral("U") + QString::number(i);
            const QString value = kind < 50 ? QString::fromUtf16(written.value) : raw;
            text += object(raw, lineEnd);
            // An empty id counts as repeated even at its first appearance. Any other is compared
            // with the values kept so far; leaving out the replaced ones is enough as long as
            // equality is transitive, since each of them equals a kept one.
            const bool repeated = value.isEmpty() || std::any_of(earlier.begin(), earlier.end(), [&](const QString &e) {
                return collator.equal(e, value);
            });
            if (!repeated) {
                expected += object(raw, lineEnd);
                earlier.push_back(value);
                continue;
            }
            const QString fresh = expectedIds();
            expected += object(fresh, lineEnd);
            expectedChanges.push_back({line, raw, false, fresh});
        }
        text += QStringLiteral("</Configuration>");
        expected += QStringLiteral("</Configuration>");

        CountingIds ids;
        const std::vector<ObjectIdChange> changes = giveObjectsOwnIds(text, collator, ids);
        EXPECT_EQ(text, expected);
        ASSERT_EQ(changes.size(), expectedChanges.size());
        for (std::size_t k = 0; k < changes.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(changes[k].line, expectedChanges[k].line);
            EXPECT_EQ(changes[k].oldId, expectedChanges[k].oldId);
            EXPECT_EQ(changes[k].missing, expectedChanges[k].missing);
            EXPECT_EQ(changes[k].newId, expectedChanges[k].newId);
        }
    }
}


} // namespace
} // namespace mapanalyzer
