// The clean-up save changes only the bytes of the nodes it removes: every other byte of the
// map (encoding, marks, declaration, DOCTYPE, references, quotes, layout, line ends) stays.
#include "session/AnalysisSession.h"
#include "map/ConformingXmlReader.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;

// What one run leaves behind, read out while the installation that cleanUp works in still exists.
struct Saved {
    RunResult result;
    QByteArray map;
    QStringList backups;
};

// Writes the bytes as the map of a fresh installation, runs one analysis with a backup folder set,
// then reads back the map and the names of the backups. It checks nothing itself: a failed run is
// returned like any other, so a test can see that the map stayed as it was.
Saved cleanUp(const QByteArray &original)
{
    Installation inst;
    putBytes(inst.mapFile(), original);
    RunOptions options;
    options.backupFolder = inst.backupFolder().toStdString();
    Saved saved;
    saved.result = AnalysisSession(options).run(inst.mapFile().toStdString());
    saved.map = fileBytes(inst.mapFile());
    saved.backups = QDir(inst.backupFolder()).entryList(QDir::Files);
    return saved;
}

// Replaces a K that stands alone between two quotes of one kind, as in type="K" or type='K', and
// steps over every other K. After a replacement the search goes on at the same index and so passes
// through the inserted name as well. The text must not begin with K, because at - 1 would wrap
// around and compare would throw.
std::string withType(std::string text)
{
    for (std::size_t at = text.find('K'); at != std::string::npos; at = text.find('K', at))
        if (text.compare(at - 1, 3, "\"K\"") == 0 || text.compare(at - 1, 3, "'K'") == 0)
            text.replace(at, 1, kAttachedKind);
        else
            ++at;
    return text;
}

// Every place a finding gives is the start tag of its primitive or view in the saved map.
void expectPlacesInTheSavedMap(const RunResult &result, const QString &saved)
{
    const QStringList lines = saved.split(QLatin1Char('\n'));
    int checked = 0;
    for (const Finding &finding : result.findings)
        for (const FindingLocation &location : finding.locations) {
            // Findings may have locations without a place in the map; there is nothing to look up
            // for them.
            if (!location.place.known())
                continue;
            // Guards the index below, which would run past the list if a place still counted lines
            // of the map before the cut.
            ASSERT_LE(location.place.line, static_cast<std::uint32_t>(lines.size()));
            const QString from = lines[static_cast<qsizetype>(location.place.line - 1)].mid(location.place.column - 1);
            const char *tag = location.kind == FindingLocation::Kind::View ? "<Container" : "<Object";
            EXPECT_TRUE(from.startsWith(QLatin1String(tag)))
                << finding.message << " at " << location.place.line << ":" << location.place.column << ": "
                << from.left(40).toStdString();
            ++checked;
        }
    // Without this count, a result with no known place at all would pass unchecked.
    EXPECT_GT(checked, 0);
}

// Each case pairs a small map with the exact text expected after the clean-up, so a lost blank or
// a changed line end fails as plainly as a node that was not removed. An element alone on its line
// takes the indent and the line end with it; one that shares its line leaves everything around it.
TEST(CleanupInPlace, CutsOnlyTheRemovedNodes)
{
    // type="K" stands for the primitive type whose faulty view references the walk removes.
    struct Case {
        const char *name;
        std::string before;
        std::string after;
    } cases[] = {
        {"a lone element goes with its line; no final line end stays so",
         "<?xml version=\"1.0\"?>\n<Configuration>\n  <Container title=\"R\" id=\"r\">\n    <Object type=\"K\" id=\"a\">\n"
         "      <Attached>bad</Attached>\n      <Tag>DA.A</Tag>\n    </Object>\n  </Container>\n</Configuration>",
         "<?xml version=\"1.0\"?>\n<Configuration>\n  <Container title=\"R\" id=\"r\">\n    <Object type=\"K\" id=\"a\">\n"
         "      <Tag>DA.A</Tag>\n    </Object>\n  </Container>\n</Configuration>"},
        {"CR LF, tabs and a final line end",
         "<Configuration>\r\n\t<Container title=\"R\">\r\n\t\t<Object type=\"K\" id=\"a\">\r\n\t\t\t<Attached>bad</Attached>\t\r\n"
         "\t\t\t<Tag/>\r\n\t\t</Object>\r\n\t</Container>\r\n</Configuration>\r\n",
         "<Configuration>\r\n\t<Container title=\"R\">\r\n\t\t<Object type=\"K\" id=\"a\">\r\n\t\t</Object>\r\n\t</Container>\r\n"
         "</Configuration>\r\n"},
        {"mixed line ends stay mixed",
         "<Configuration>\r<Container title=\"R\">\n<Object type=\"K\" id=\"a\">\r\n<Attached>bad</Attached>\r<Label>L</Label>\n"
         "<Origin/>\r\n</Object></Container>\n</Configuration>\r",
         "<Configuration>\r<Container title=\"R\">\n<Object type=\"K\" id=\"a\">\r\n<Label>L</Label>\n</Object></Container>\n"
         "</Configuration>\r"},
        {"an element among others goes alone",
         "<Configuration><Container title=\"R\"><Object type=\"K\" id='a'><Attached>bad</Attached><Tag>x</Tag></Object>\n"
         "  <Tag/> <!-- c -->\n</Container></Configuration>",
         "<Configuration><Container title=\"R\"><Object type=\"K\" id='a'><Tag>x</Tag></Object>\n   <!-- c -->\n"
         "</Container></Configuration>"},
        {"an empty id goes with the blanks before it",
         "<Configuration><Container id='' title=\"R\"><Object type=\"K\" id=\"a\"><Attached/><Origin\n\tid = \"\"\n\tx=\"1\" y=\"1\"/>"
         "<Font x=\"1\" id=\"\"/><Font x=\"2\" id=\"\" /><Font id=\"\"></Font></Object></Container></Configuration>",
         "<Configuration><Container title=\"R\"><Object type=\"K\" id=\"a\"><Origin\n\tx=\"1\" y=\"1\"/>"
         "<Font x=\"1\"/><Font x=\"2\" /><Font></Font></Object></Container></Configuration>"},
        {"references, quotes, empty forms, comments and the DOCTYPE stay as written",
         "<!DOCTYPE Configuration [<!ENTITY site \"Склад\">]>\n<!-- head -->\n<Configuration>\n"
         "<Container title='&site; &#1044;' id=\"V0\"><Label></Label><Font size=\"1\" />\n"
         "<Object type=\"K\" id=\"a\"><?app x?>\n  <Attached>&#1044;</Attached>\n  <Tag><![CDATA[&#1044;]]></Tag>\n"
         "</Object></Container></Configuration>\n",
         "<!DOCTYPE Configuration [<!ENTITY site \"Склад\">]>\n<!-- head -->\n<Configuration>\n"
         "<Container title='&site; &#1044;' id=\"V0\"><Label></Label><Font size=\"1\" />\n"
         "<Object type=\"K\" id=\"a\"><?app x?>\n  <Tag><![CDATA[&#1044;]]></Tag>\n</Object></Container></Configuration>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both texts of a case go through withType, so the inserted type name itself makes no
        // difference between them.
        const QByteArray before = QByteArray::fromStdString(withType(c.before));
        const Saved saved = cleanUp(before);
        // A completed run is not enough: when nothing was written, the file would still be the
        // original.
        ASSERT_TRUE(saved.result.completed() && saved.result.repairsWritten) << saved.result.error;
        EXPECT_EQ(saved.map.toStdString(), withType(c.after));
        // The map was saved once, so one backup is expected.
        EXPECT_EQ(saved.backups.size(), 1);
    }
}

// Cutting lines moves everything below them, so places taken from the map before the clean-up
// would miss their tags. Here this is checked on a full sample; its text is not compared.
TEST(CleanupInPlace, PlacesOfTheSampleMapPointIntoTheSavedMap)
{
    const Saved saved = cleanUp(fileBytes(QStringLiteral(MAPANALYZER_SAMPLES "/settings/map.conf")));
    ASSERT_TRUE(saved.result.completed() && saved.result.repairsWritten) << saved.result.error;
    expectPlacesInTheSavedMap(saved.result, QString::fromUtf8(saved.map));
}

TEST(CleanupInPlace, ANodeWithoutBytesOfItsOwnIsNotCut)
{
    // The element comes from an entity's text: cutting the reference would take more than it.
    const QByteArray before = QByteArray::fromStdString(withType(
        "<!DOCTYPE Configuration [<!ENTITY empty \"<Tag/>\">]>\n<Configuration><Container title=\"R\">"
        "<Object type=\"K\" id=\"a\"><Attached/></Object>&empty;</Container></Configuration>\n"));
    const Saved saved = cleanUp(before);
    EXPECT_EQ(saved.result.outcome, RunResult::Outcome::Failed);
    EXPECT_NE(saved.result.error.find("at line 2: the element comes from an entity reference; the map was not changed"),
              std::string::npos)
        << saved.result.error;
    EXPECT_EQ(saved.map, before);
    EXPECT_TRUE(saved.backups.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Random maps in every form: the saved map is the expected text to the byte, and well-formed.

class MapWriter {
public:
    // Builds two texts side by side, the map and what should be left of it, from random choices.
    // The seed fixes the choices, so the seed in a failure's trace brings the same map back. The
    // texts only grow, so one writer serves for one call of write.
    explicit MapWriter(unsigned seed) : random_(seed) {}

    // The map as written, and as the clean-up should leave it.
    std::pair<std::string, std::string> write()
    {
        // The walk reads the views below the first one, the root.
        piece("<Configuration><Container title=" + quoted("Root") + ">");
        lineEnd();
        for (int v = 0, views = pick(1, 3); v < views; ++v) {
            piece("<Container title=" + quoted("Вид " + std::to_string(v)) + " id=" + quoted("v" + std::to_string(v)) + ">");
            lineEnd();
            // A view's own Origin is not read by the walk; without attributes it goes.
            if (pick(0, 1)) {
                // A removed line is first added to both texts and then taken off the expected one
                // by going back to its former length. Indent, element and line end are drawn at
                // random once, so this way the two texts cannot differ in them.
                const std::size_t kept = after_.size();
                piece(indent() + empty("Origin"));
                lineEnd();
                after_.resize(kept);
            }
            // At most four objects per view keep the numbers apart: view 0 has 0 to 3, view 1 has
            // 10 to 13, view 2 has 20 to 23.
            for (int o = 0, objects = pick(1, 4); o < objects; ++o)
                object(v * 10 + o);
            piece("</Container>");
            lineEnd();
        }
        piece("</Container></Configuration>");
        // Half of the maps end without a final line end, which has to stay missing.
        if (pick(0, 1))
            lineEnd();
        return {before_, after_};
    }

private:
    // Both bounds are included, so pick(0, 1) is a coin toss and pick(0, 2) has three outcomes.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::string quoted(const std::string &text) { return pick(0, 1) ? "\"" + text + "\"" : "'" + text + "'"; }
    // The three spellings mean the same to an XML reader, so the clean-up has to find the end of
    // each one in the bytes.
    std::string empty(const std::string &name, const std::string &attributes = "")
    {
        switch (pick(0, 2)) {
        case 0: return "<" + name + attributes + "/>";
        case 1: return "<" + name + attributes + " />";
        default: return "<" + name + attributes + "></" + name + ">";
        }
    }
    // Every piece goes into the map; a removed one is left out of the expected text.
    void piece(const std::string &text, bool removed = false)
    {
        before_ += text;
        if (!removed)
            after_ += text;
    }
    void lineEnd()
    {
        // Each line end is drawn anew, so one map mixes all three kinds.
        static const char *const ends[] = {"\n", "\r\n", "\r"};
        piece(ends[pick(0, 2)]);
    }
    std::string indent() { return std::string(static_cast<std::size_t>(pick(0, 3)), pick(0, 1) ? ' ' : '\t'); }

    void object(int number)
    {
        // Number 0 is the first object of the first view, which every map has, so each map holds
        // at least one bad Attached.
        const bool faulty = number == 0 || pick(0, 1); // a map with nothing to repair is not saved
        // Decides for the whole object whether its children stand on lines of their own or follow
        // each other directly, as the two are cut differently.
        const bool ownLines = pick(0, 1);
        piece(indent() + "<Object type=" + quoted(faulty ? kAttachedKind : kDoor) + " id="
              + quoted("o" + std::to_string(number)) + ">");
        if (ownLines)
            lineEnd();
        // The flag tells whether the clean-up takes the child away. The bad Attached appears in
        // faulty objects; the others get a Label whose character reference must stay as written.
        // The filled Tag and the empty one stand side by side to show that the content decides,
        // not the name.
        const std::pair<std::string, bool> children[] = {
            {faulty ? "<Attached>bad</Attached>" : "<Label>x&#1044;</Label>", faulty},
            {"<Origin x=" + quoted(std::to_string(number)) + " y=\"1\"/>", false},
            {"<Tag>DA.Д&amp;" + std::to_string(number) + "</Tag>", false},
            {empty("Tag"), true},
            {empty("Transformation"), true},
            {"<!-- c" + std::to_string(number) + " -->", false},
        };
        for (const auto &[child, removed] : children) {
            if (!ownLines) {
                // Among other content the child's own bytes go and nothing around them.
                piece(child, removed);
                continue;
            }
            // A lone element goes with its whole line.
            const std::size_t kept = after_.size();
            piece(indent() + child);
            lineEnd();
            if (removed)
                after_.resize(kept);
        }
        // The empty id goes with the blank before it; the rest of the tag stays as written.
        const std::string close = pick(0, 1) ? "/>" : pick(0, 1) ? " />" : "></Font>";
        piece("<Font w=\"1\"");
        // The blank belongs to the removed piece: <Font w="1" id=""/> has to become <Font w="1"/>,
        // with no blank left before the end of the tag.
        piece(std::string(pick(0, 1) ? " " : "\t") + "id=" + (pick(0, 1) ? "\"\"" : "''"), true);
        piece(close);
        piece("</Object>");
        lineEnd();
    }

    std::mt19937 random_;
    std::string before_;
    std::string after_;
};

TEST(CleanupInPlace, RandomMapsInEveryFormKeepEveryOtherByte)
{
    // The forms differ in how the encoding is made known: by default, by a byte order mark, by the
    // declaration, or by mark and declaration together.
    struct Form {
        const char *codec;
        bool byteOrderMark;
        const char *declaration;
    } forms[] = {
        {"UTF-8", false, ""},
        {"UTF-8", true, "<?xml version='1.0' encoding='utf-8'?>"},
        {"UTF-16LE", true, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"},
        {"UTF-16BE", true, "<?xml version=\"1.0\"?>"},
        {"windows-1251", false, "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>"},
    };
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // The remainder walks through the five forms, starting with the second at seed 1, so 40
        // seeds give each form eight maps.
        const Form &form = forms[seed % std::size(forms)];
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << form.codec);
        auto [before, after] = MapWriter(seed).write();
        // The declaration goes in front of both texts, since the clean-up must leave it alone;
        // without one, no empty line is added.
        const std::string head = *form.declaration ? std::string(form.declaration) + "\n" : "";
        const QByteArray original = encodeAs(form.codec, head + before, form.byteOrderMark);
        const Saved saved = cleanUp(original);
        ASSERT_TRUE(saved.result.completed()) << saved.result.error;
        ASSERT_TRUE(saved.result.repairsWritten);
        // Compared as text first, because a difference is readable there; the comparison of bytes
        // below is the strict one and also covers the byte order mark.
        EXPECT_EQ(decodeAs(form.codec, saved.map).toStdString(), decodeAs(form.codec, encodeAs(form.codec, head + after, form.byteOrderMark)).toStdString());
        EXPECT_EQ(saved.map, encodeAs(form.codec, head + after, form.byteOrderMark));
        expectPlacesInTheSavedMap(saved.result, decodeAs(form.codec, saved.map));

        // The comparison shows that the map is the expected text; this shows that the expected
        // text is itself a well-formed document in that encoding.
        EXPECT_FALSE(ConformingXmlReader::check(saved.map, form.codec)) << "the saved map is not well-formed";
    }
}

} // namespace
} // namespace mapanalyzer
