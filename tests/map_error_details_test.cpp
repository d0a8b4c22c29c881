// A failed run gives the front ends the failure as data (kind, file, place, expat's code, the
// system's cause), while its English text, which mapcheck prints, stays as it was.
#include "map/AtomicFile.h"
#include "session/AnalysisSession.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <QTemporaryDir>
#include <expat.h>
#include <gtest/gtest.h>

namespace mapanalyzer::test {
namespace {

TEST(MapErrorDetails, NotWellFormedMapsGiveLineColumnAndCode)
{
    // The expected columns can be counted off the text. In "  </View>" the two spaces and "</"
    // fill columns 1 to 4, so the mismatch is placed at the name, column 5. "<Configuration>" is
    // 15 characters long, which puts the entity after it at column 16.
    const struct {
        const char *what;
        std::string xml;
        unsigned long line;
        unsigned long column;
        // A plain int, because a row may hold one of expat's XML_ERROR codes or the project's own
        // kXmlProblemExternalEntity.
        int code;
        const char *english; // the text after "map.conf: "
        // The default lets rows leave the subject out, and for those the check below demands an
        // empty subject. Only the last row names an entity, "x".
        std::string subject = {};
    } cases[] = {
        {"mismatched tag", "<Configuration>\n  <Views>\n  </View>\n</Configuration>\n", 3, 5, XML_ERROR_TAG_MISMATCH,
         "XML error at line 3, column 5: mismatched tag"},
        {"junk after the root", "<Configuration/>\n<Configuration/>\n", 2, 1, XML_ERROR_JUNK_AFTER_DOC_ELEMENT,
         "XML error at line 2, column 1: junk after document element"},
        {"undefined entity", "<Configuration>&nope;</Configuration>", 1, 16, XML_ERROR_UNDEFINED_ENTITY,
         "XML error at line 1, column 16: undefined entity"},
        {"no element", "", 1, 1, XML_ERROR_NO_ELEMENTS, "XML error at line 1, column 1: no element found"},
        {"external entity", "<!DOCTYPE C [<!ENTITY e SYSTEM \"/etc/passwd\">]>\n<C>&e;</C>\n", 2, 4,
         kXmlProblemExternalEntity, "XML error at line 2, column 4: a reference to an external entity"},
        {"an entity an external subset may declare",
         "<!DOCTYPE Configuration SYSTEM \"c.dtd\">\n<Configuration>&x;</Configuration>\n", 2, 16,
         XML_ERROR_UNDEFINED_ENTITY,
         "XML error at line 2, column 16: the entity \"x\" is not declared in the map (external declarations are never read)",
         "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("map.conf")).toStdString();
        putBytes(QString::fromStdString(path), QByteArray::fromStdString(c.xml));
        AnalysisSession session;
        const RunResult result = session.run(path);
        ASSERT_EQ(result.outcome, RunResult::Outcome::Failed);
        // This has to be an ASSERT, since the next line dereferences the failure. It leaves the
        // whole test, so later rows are not tried after it fails.
        ASSERT_TRUE(result.failure);
        const MapErrorDetails &d = result.failure->details();
        EXPECT_EQ(d.kind, MapErrorKind::Xml);
        EXPECT_EQ(d.line, c.line);
        EXPECT_EQ(d.column, c.column);
        EXPECT_EQ(d.xmlCode, c.code);
        EXPECT_EQ(d.subject, c.subject);
        // Only the start of the message is compared, so more text may follow the expat wording.
        // The path must appear exactly as it was passed to run().
        EXPECT_TRUE(result.error.starts_with(path + ": " + c.english)) << result.error;
    }
}

// Two ways for a file operation to fail: writeFileAtomically called directly throws a MapError,
// while a session run hands its refusal back in the result. Both must carry kind, path and cause
// as data.
TEST(MapErrorDetails, FileFailuresNameTheFileAndTheCause)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    try {
        writeFileAtomically(folder, "x");
        // Reached only if the write did not throw. ADD_FAILURE records the failure without
        // throwing, so the handler below is not entered by mistake.
        ADD_FAILURE() << "wrote over a folder";
    } catch (const MapError &e) {
        EXPECT_EQ(e.details().kind, MapErrorKind::Write);
        EXPECT_EQ(e.details().path, folder.toStdString());
        // Compared with the portable std::errc value, so the expectation does not depend on the
        // error number a particular system uses.
        EXPECT_EQ(e.details().cause, std::errc::is_a_directory);
        EXPECT_EQ(std::string(e.what()), "cannot write \"" + folder.toStdString() + "\": it is a folder");
    }

    // A file where the backup folder should be: the repair is refused before touching the map.
    const QString map = dir.filePath(QStringLiteral("map.conf"));
    // The map must have something to repair, otherwise the run would have nothing to save and no
    // need of a backup folder.
    putBytes(map, QByteArray::fromStdString(mapXml(faultyReference())));
    putBytes(dir.filePath(QStringLiteral("backup")), "not a folder");
    AnalysisSession session;
    const RunResult result = session.run(map.toStdString());
    // The refusal arrives in writeRefusal, not in the failure member that the XML cases read. It
    // is asserted first because the checks below dereference it.
    ASSERT_TRUE(result.writeRefusal) << result.error;
    EXPECT_EQ(result.writeRefusal->details().kind, MapErrorKind::BackupFolder);
    EXPECT_EQ(result.writeRefusal->details().path, dir.filePath(QStringLiteral("backup")).toStdString());
    EXPECT_EQ(result.writeRefusal->details().cause, std::errc::not_a_directory);
    EXPECT_NE(std::string(result.writeRefusal->what()).find("cannot create the backup folder"), std::string::npos);
}

// An encoding the reader cannot decode is named at the declaration's "encoding" (UTF-32, told by
// its first bytes, at the start), before a character of the map is read: never a fault of the
// XML at the first letter it cannot read.
TEST(MapErrorDetails, AnUnsupportedEncodingIsNamedAtItsPlace)
{
    const auto declared = [](const char *name, const char *text) {
        return "<?xml version=\"1.0\" encoding=\"" + std::string(name) + "\"?>\n<Configuration><Container title=\""
            + text + "\"/></Configuration>\n";
    };
    const struct {
        const char *what;
        std::string bytes;
        const char *name;
        unsigned long line;
        unsigned long column;
    } cases[] = {
        {"a name nobody knows", declared("x-unheard-of", "a"), "x-unheard-of", 1, 21},
        {"Shift_JIS", declared("Shift_JIS", "\x93\xFA\x96\x7B"), "Shift_JIS", 1, 21},
        {"GB18030", declared("GB18030", "\xC8\xD5"), "GB18030", 1, 21},
        {"EUC-JP", declared("EUC-JP", "\xC6\xFC"), "EUC-JP", 1, 21},
        {"Big5", declared("Big5", "\xA4\xE9"), "Big5", 1, 21},
        {"a code page that switches with escapes", declared("ISO-2022-JP", "\x1B$BF|\x1B(B"), "ISO-2022-JP", 1, 21},
        {"UTF-7", declared("UTF-7", "+BBQEMA-"), "UTF-7", 1, 21},
        {"UTF-32 declared", declared("UTF-32", "a"), "UTF-32", 1, 21},
        {"a declaration over two lines", "<?xml version='1.0'\n   encoding='Big5'?>\n<Configuration/>\n", "Big5", 2, 4},
        {"UTF-32LE with its byte order mark", std::string("\xFF\xFE\0\0<\0\0\0C\0\0\0/\0\0\0>\0\0\0", 20), "UTF-32LE", 1, 1},
        {"UTF-32BE with its byte order mark", std::string("\0\0\xFE\xFF\0\0\0<\0\0\0C\0\0\0/\0\0\0>", 20), "UTF-32BE", 1, 1},
        {"UTF-32LE without a mark", std::string("<\0\0\0C\0\0\0/\0\0\0>\0\0\0", 16), "UTF-32LE", 1, 1},
        {"UTF-32BE without a mark", std::string("\0\0\0<\0\0\0C\0\0\0/\0\0\0>", 16), "UTF-32BE", 1, 1},
    };
    QTemporaryDir dir;
    const QString map = dir.filePath(QStringLiteral("map.conf"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        putBytes(map, QByteArray::fromStdString(c.bytes));
        AnalysisSession session;
        const RunResult result = session.run(map.toStdString());
        ASSERT_TRUE(result.failure) << result.error;
        const MapErrorDetails &d = result.failure->details();
        EXPECT_EQ(d.kind, MapErrorKind::UnsupportedEncoding);
        // A declared name is reported as the map spells it, so "UTF-32" stays without a byte
        // order. The undeclared rows expect the name worked out from the first bytes, with LE or
        // BE.
        EXPECT_EQ(d.subject, c.name);
        EXPECT_EQ(d.line, c.line);
        EXPECT_EQ(d.column, c.column);
        // The whole message is compared here, not just its start, so nothing may follow the
        // encoding's name.
        EXPECT_EQ(result.error, map.toStdString() + ": line " + std::to_string(c.line) + ", column "
                                    + std::to_string(c.column) + ": unsupported encoding \"" + c.name + "\"");
    }
}

} // namespace
} // namespace mapanalyzer::test
