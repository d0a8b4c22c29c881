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
    const struct {
        const char *what;
        std::string xml;
        unsigned long line;
        unsigned long column;
        int code;
        const char *english; // the text after "map.conf: "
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
        ASSERT_TRUE(result.failure);
        const MapErrorDetails &d = result.failure->details();
        EXPECT_EQ(d.kind, MapErrorKind::Xml);
        EXPECT_EQ(d.line, c.line);
        EXPECT_EQ(d.column, c.column);
        EXPECT_EQ(d.xmlCode, c.code);
        EXPECT_EQ(d.subject, c.subject);
        EXPECT_TRUE(result.error.starts_with(path + ": " + c.english)) << result.error;
    }
}

TEST(MapErrorDetails, FileFailuresNameTheFileAndTheCause)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    try {
        writeFileAtomically(folder, "x");
        ADD_FAILURE() << "wrote over a folder";
    } catch (const MapError &e) {
        EXPECT_EQ(e.details().kind, MapErrorKind::Write);
        EXPECT_EQ(e.details().path, folder.toStdString());
        EXPECT_EQ(e.details().cause, std::errc::is_a_directory);
        EXPECT_EQ(std::string(e.what()), "cannot write \"" + folder.toStdString() + "\": it is a folder");
    }

    // A file where the backup folder should be: the repair is refused before touching the map.
    const QString map = dir.filePath(QStringLiteral("map.conf"));
    putBytes(map, QByteArray::fromStdString(mapXml(faultyReference())));
    putBytes(dir.filePath(QStringLiteral("backup")), "not a folder");
    AnalysisSession session;
    const RunResult result = session.run(map.toStdString());
    ASSERT_TRUE(result.writeRefusal) << result.error;
    EXPECT_EQ(result.writeRefusal->details().kind, MapErrorKind::BackupFolder);
    EXPECT_EQ(result.writeRefusal->details().path, dir.filePath(QStringLiteral("backup")).toStdString());
    EXPECT_EQ(result.writeRefusal->details().cause, std::errc::not_a_directory);
    EXPECT_NE(std::string(result.writeRefusal->what()).find("cannot create the backup folder"), std::string::npos);
}

TEST(MapErrorDetails, AnUnsupportedEncodingIsNamed)
{
    QTemporaryDir dir;
    const QString map = dir.filePath(QStringLiteral("map.conf"));
    putBytes(map, "<?xml version=\"1.0\" encoding=\"x-unheard-of\"?>\n<C/>\n");
    AnalysisSession session;
    const RunResult result = session.run(map.toStdString());
    ASSERT_TRUE(result.failure) << result.error;
    EXPECT_EQ(result.failure->details().kind, MapErrorKind::UnsupportedEncoding);
    EXPECT_EQ(result.failure->details().subject, "x-unheard-of");
    EXPECT_EQ(result.error, map.toStdString() + ": unsupported encoding \"x-unheard-of\"");
}

} // namespace
} // namespace mapanalyzer::test
