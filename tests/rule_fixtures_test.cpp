// The maps under tests/rules/ carry their own expectations, so a rule's cases are read where
// they stand:
//   <!-- check: RULE: SECTION -->   the map is about RULE, whose section line reads SECTION
//                                   ("Неверная запись тегов - 9 (следует исправить в SCADA)");
//   <!-- expect: RULE: TEXT -->     one finding of RULE names the element whose start tag stands
//                                   on this line (its first place), and TEXT is its path below
//                                   the section: the lines it is listed under, if any, then its
//                                   message, "~" between them ("DA.Общий~Тип - Дверь. Вид - Объект").
// One blank stands on each side of the rule's id and before "-->". A map may check several rules,
// each in its own comment; findings of rules a map does not check are ignored.
#include "analysis/rules/RuleRegistry.h"
#include "session/AnalysisSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

const QString kFixtures = QStringLiteral(MAPANALYZER_SAMPLES "/../tests/rules");

// The sections and findings of a map's checked rules, each as one sorted list of lines.
struct Expectations {
    RuleSet checked;
    std::vector<std::string> sections; // "rule-id: SECTION"
    std::vector<std::string> findings; // "LINE rule-id: TEXT"
    std::vector<std::string> errors;   // unknown rules, comments not in the form, no check
};

// A line number as the findings' lists start with it: padded, so that they sort by line.
std::string lineKey(std::uint32_t line)
{
    const std::string number = std::to_string(line);
    return std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number;
}

void addComment(const QRegularExpressionMatch &m, std::uint32_t line, Expectations &e)
{
    const std::string id = m.captured(2).toStdString();
    const std::string text = m.captured(3).toStdString();
    const Rule *rule = RuleRegistry::builtIn().find(id);
    if (!rule) {
        e.errors.push_back("line " + std::to_string(line) + ": unknown rule \"" + id + "\"");
        return;
    }
    if (m.captured(1) == u"check") {
        e.checked.add(rule);
        e.sections.push_back(id + ": " + text);
    } else {
        e.findings.push_back(lineKey(line) + " " + id + ": " + text);
    }
}

Expectations readExpectations(const QString &path)
{
    static const QRegularExpression opening(QStringLiteral(R"(<!--\s*(check|expect)\b)"));
    static const QRegularExpression comment(QStringLiteral(R"(<!-- (check|expect): ([a-z0-9-]+): (.*?) -->)"));
    QFile file(path);
    Expectations e;
    if (!file.open(QIODevice::ReadOnly)) {
        e.errors.push_back("cannot be read");
        return e;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        int read = 0, opened = 0;
        for (const QRegularExpressionMatch &m : comment.globalMatch(lines[i])) {
            addComment(m, static_cast<std::uint32_t>(i + 1), e);
            ++read;
        }
        for (QRegularExpressionMatchIterator it = opening.globalMatch(lines[i]); it.hasNext(); it.next())
            ++opened;
        if (opened != read)
            e.errors.push_back("line " + std::to_string(i + 1) + ": not in the form <!-- check|expect: RULE: TEXT -->");
    }
    if (e.checked.empty())
        e.errors.push_back("no <!-- check: RULE: SECTION --> line");
    std::sort(e.sections.begin(), e.sections.end());
    std::sort(e.findings.begin(), e.findings.end());
    return e;
}

// What a run with every rule on gives for the checked rules, in the expectations' form.
Expectations found(const QString &path, const RuleSet &checked)
{
    RunOptions options;
    options.writeRepairs = false;
    options.rules = allRules();
    AnalysisSession session(options);
    const RunResult result = session.run(path.toStdString());
    Expectations e;
    if (!result.completed()) {
        e.errors.push_back(result.error);
        return e;
    }
    for (const Rule *rule : RuleRegistry::builtIn())
        if (checked.contains(rule))
            e.sections.push_back(std::string(rule->id) + ": " + std::string(result.tree.text(result.findingLinks.section(rule))));
    for (const Finding &f : result.findings)
        if (checked.contains(f.rule))
            e.findings.push_back(lineKey(f.locations.at(0).place.line) + " " + std::string(ruleId(f.rule)) + ": "
                                 + (f.context.empty() ? f.message : f.context + "~" + f.message));
    std::sort(e.sections.begin(), e.sections.end());
    std::sort(e.findings.begin(), e.findings.end());
    return e;
}

// The lines the comments expect that the run did not give, and those it gave unexpected.
std::string difference(const std::vector<std::string> &expected, const std::vector<std::string> &got)
{
    std::vector<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::string text;
    for (const std::string &line : missing)
        text += "  expected, not found: " + line + "\n";
    for (const std::string &line : extra)
        text += "  found, not expected: " + line + "\n";
    return text;
}

TEST(RuleFixtures, EachMapFindsWhatItsCommentsExpect)
{
    const QStringList maps = QDir(kFixtures).entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(maps.isEmpty()) << "no maps in " << kFixtures.toStdString();
    RuleSet covered;
    for (const QString &name : maps) {
        SCOPED_TRACE(name.toStdString());
        const QString path = kFixtures + u'/' + name;
        const Expectations expected = readExpectations(path);
        for (const std::string &error : expected.errors)
            ADD_FAILURE() << error;
        const Expectations got = found(path, expected.checked);
        for (const std::string &error : got.errors)
            ADD_FAILURE() << error;
        // A line expected twice (two equal findings of one element) must be found twice.
        if (const std::string wrong = difference(expected.sections, got.sections); !wrong.empty())
            ADD_FAILURE() << "sections:\n" << wrong;
        if (const std::string wrong = difference(expected.findings, got.findings); !wrong.empty())
            ADD_FAILURE() << "findings:\n" << wrong;
        covered |= expected.checked;
    }
    // Each rule has a map of its own.
    for (const Rule *rule : RuleRegistry::builtIn())
        EXPECT_TRUE(covered.contains(rule)) << rule->id << " has no map under tests/rules/";
}

} // namespace
} // namespace mapanalyzer
