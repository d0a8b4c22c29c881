// The maps under tests/rules/ carry their own expectations, so a rule's cases are read where
// they stand: `<!-- check: RULE[,RULE...] -->` names the rules a map is about, and
// `<!-- expect: RULE -->` on a line says that one finding of RULE names the element whose start
// tag stands on that line (its first place). Findings of rules a map does not check are ignored.
#include "analysis/rules/RuleRegistry.h"
#include "session/AnalysisSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

const QString kFixtures = QStringLiteral(MAPANALYZER_SAMPLES "/../tests/rules");

struct Expectations {
    RuleSet checked;
    std::vector<std::string> findings; // "LINE rule-id", sorted
    std::vector<std::string> errors;   // unknown rules, a map without a check line
};

// Adds each comma-separated rule of `list` to the checked rules, or to the findings expected on
// `line`; notes the unknown ones.
void addRules(const QString &list, bool check, int line, Expectations &e)
{
    for (const QString &name : list.split(u',', Qt::SkipEmptyParts)) {
        const std::string id = name.trimmed().toStdString();
        const Rule *rule = RuleRegistry::builtIn().find(id);
        if (!rule) {
            e.errors.push_back("line " + std::to_string(line) + ": unknown rule \"" + id + "\"");
            continue;
        }
        if (check)
            e.checked.add(rule);
        else
            e.findings.push_back(std::to_string(line) + " " + id);
    }
}

Expectations readExpectations(const QString &path)
{
    static const QRegularExpression comment(QStringLiteral(R"(<!--\s*(check|expect):([^>]*?)-->)"));
    QFile file(path);
    Expectations e;
    if (!file.open(QIODevice::ReadOnly)) {
        e.errors.push_back("cannot be read");
        return e;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        for (const QRegularExpressionMatch &m : comment.globalMatch(lines[i]))
            addRules(m.captured(2), m.captured(1) == u"check", i + 1, e);
    if (e.checked.empty())
        e.errors.push_back("no <!-- check: RULE --> line");
    std::sort(e.findings.begin(), e.findings.end());
    return e;
}

// What a run with every rule on finds of the checked rules, in the expectations' form.
std::vector<std::string> foundFindings(const QString &path, const RuleSet &checked)
{
    RunOptions options;
    options.writeRepairs = false;
    options.rules = allRules();
    AnalysisSession session(options);
    const RunResult result = session.run(path.toStdString());
    EXPECT_TRUE(result.completed()) << result.error;
    std::vector<std::string> found;
    for (const Finding &f : result.findings)
        if (checked.contains(f.rule))
            found.push_back(std::to_string(f.locations.at(0).place.line) + " " + std::string(ruleId(f.rule)));
    std::sort(found.begin(), found.end());
    return found;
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
        EXPECT_TRUE(expected.errors.empty()) << expected.errors.front();
        EXPECT_EQ(foundFindings(path, expected.checked), expected.findings);
        covered |= expected.checked;
    }
    // Each rule has a map of its own.
    for (const Rule *rule : RuleRegistry::builtIn())
        EXPECT_TRUE(covered.contains(rule)) << rule->id << " has no map under tests/rules/";
}

} // namespace
} // namespace mapanalyzer
