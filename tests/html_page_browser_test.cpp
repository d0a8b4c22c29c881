// The HTML report as a browser shows it: headless Chromium opens a written page at a view given
// by the address's fragment, and the rendered rows are read from the dumped DOM. Skipped where
// Chromium is not installed.
#include "output/HtmlReport.h"
#include "analysis/rules/DuplicateTagRule.h"
#include "analysis/rules/UnboundTagRule.h"
#include "support/TextMatches.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

constexpr int kFindings = 250;
const std::string kHostileTag = "</script><!--<b>x";

std::string numbered(const char *prefix, int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%03d", prefix, n);
    return text;
}

// 250 findings of one place each: "DA000".."DA249" on line n+1, every fifth an unbound tag, in
// fifty views "Вид 000".."Вид 049"; the first row has a hostile tag and an unbroken long view
// name. The tree has one open branch of 250 leaves.
MapReport bigReport()
{
    MapReport report;
    report.file = "big.conf";
    RunResult &result = report.result;
    result.outcome = RunResult::Outcome::Completed;
    const ReportTree::NodeId root = result.tree.appendChild(ReportTree::kNone, "Обнаруженные неточности");
    result.tree.setExpanded(root, true);
    for (int i = 0; i < kFindings; ++i) {
        const bool unbound = i % 5 == 0;
        FindingLocation place;
        place.viewPath = i == 0 ? std::string(300, 'W') : numbered("Вид ", i % 50);
        place.objectId = numbered("id-", i);
        place.typeName = "Задвижка";
        place.tag = i == 0 ? kHostileTag : numbered("T", i);
        place.x = i;
        place.y = -i;
        place.place = {static_cast<std::uint32_t>(i + 1), 3};
        result.findings.push_back({unbound ? &kUnboundTagRule : &kDuplicateTagRule,
                                   unbound ? FindingLevel::Error : FindingLevel::Warning, numbered("DA", i), {place}});
        result.tree.appendChild(root, numbered("DA", i));
    }
    result.findingTotals.add(&kDuplicateTagRule, 200);
    result.findingTotals.add(&kUnboundTagRule, 50);
    return report;
}

struct Dump {
    std::string dom;
    std::vector<std::vector<std::string>> rows; // the findings table's cells
};

std::vector<std::vector<std::string>> tableRows(const std::string &dom)
{
    const std::vector<std::string> bodies = matchesOf(dom, R"(<table class="findings">[\s\S]*?<tbody>([\s\S]*?)</tbody>)");
    if (bodies.empty())
        return {};
    std::vector<std::vector<std::string>> out;
    for (const std::string &row : matchesOf(bodies.front(), R"(<tr>([\s\S]*?)</tr>)"))
        out.push_back(matchesOf(row, R"(<td[^>]*>([\s\S]*?)</td>)"));
    return out;
}

class HtmlPageInBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty())
            GTEST_SKIP() << "chromium is not installed";
        ASSERT_TRUE(dir.isValid());
        writePage({bigReport()});
    }

    void writePage(const std::vector<MapReport> &reports)
    {
        page = dir.filePath(QStringLiteral("report.html"));
        std::ofstream out(page.toStdString(), std::ios::binary | std::ios::trunc);
        writeHtml(out, reports);
    }

    // Opens the page at each fragment in parallel, each browser with a fresh profile.
    std::vector<Dump> open(const std::vector<std::string> &fragments)
    {
        std::vector<std::unique_ptr<QProcess>> browsers;
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            QUrl url = QUrl::fromLocalFile(page);
            url.setFragment(QString::fromStdString(fragments[i]));
            auto browser = std::make_unique<QProcess>();
            browser->start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                                      "--disable-component-update", "--disable-sync", "--no-first-run",
                                      "--user-data-dir=" + dir.filePath(QStringLiteral("profile%1").arg(i)),
                                      "--window-size=1280,900", "--dump-dom", url.toString(QUrl::FullyEncoded)});
            browsers.push_back(std::move(browser));
        }
        std::vector<Dump> dumps;
        for (auto &browser : browsers) {
            EXPECT_TRUE(browser->waitForFinished(120000)) << "chromium did not finish";
            Dump dump;
            dump.dom = browser->readAllStandardOutput().toStdString();
            dump.rows = tableRows(dump.dom);
            dumps.push_back(std::move(dump));
        }
        return dumps;
    }

    QString chromium;
    QTemporaryDir dir;
    QString page;
};

// Sorting, filters and paging work over all rows, wherever the view comes from the fragment;
// the table fits a 1280 px window.
TEST_F(HtmlPageInBrowser, TheFragmentsViewOverAllRows)
{
    const struct {
        std::string fragment;
        std::size_t rows;
        std::string counter;
        std::string firstMessage; // the message column's first cell
    } cases[] = {
        {"", 100, "строки 1–100 из 250, страница 1 из 3", "DA000"},
        {"page=3", 50, "строки 201–250 из 250, страница 3 из 3", "DA200"},
        {"page=99", 50, "строки 201–250 из 250, страница 3 из 3", "DA200"},
        {"sort=message&dir=desc", 100, "строки 1–100 из 250, страница 1 из 3", "DA249"},
        {"rule=unbound-tag&sort=line&dir=desc", 50, "строки 1–50 из 50, страница 1 из 1", "DA245"},
        {"sort=view&dir=desc&page=2", 100, "строки 101–200 из 250, страница 2 из 3", "DA230"},
        {"q=da24", 10, "строки 1–10 из 10, страница 1 из 1", "DA240"},
        {"view=%D0%B2%D0%B8%D0%B4%20007&sort=x&dir=desc", 5, "строки 1–5 из 5, страница 1 из 1", "DA207"},
        {"rule=duplicate-tag&q=T005", 0, "строк: 0", "нет строк"},
    };
    std::vector<std::string> fragments;
    for (const auto &c : cases)
        fragments.push_back(c.fragment);
    const std::vector<Dump> dumps = open(fragments);
    for (std::size_t i = 0; i < dumps.size(); ++i) {
        const auto &c = cases[i];
        const Dump &dump = dumps[i];
        SCOPED_TRACE(c.fragment);
        EXPECT_NE(dump.dom.find("data-rendered=\"yes\""), std::string::npos);
        EXPECT_NE(dump.dom.find("data-fits=\"yes\""), std::string::npos) << "the table is wider than the window";
        EXPECT_NE(dump.dom.find("<span class=\"counter\">" + c.counter + "</span>"), std::string::npos);
        ASSERT_EQ(dump.rows.size(), std::max<std::size_t>(c.rows, 1));
        if (c.rows == 0) {
            EXPECT_EQ(dump.rows[0], std::vector<std::string>{c.firstMessage});
            continue;
        }
        ASSERT_EQ(dump.rows[0].size(), 11u);
        EXPECT_EQ(dump.rows[0][2], c.firstMessage);
    }
    // Row 0 as the browser shows it: words in Russian, the hostile tag as text.
    const std::vector<std::string> first{"unbound-tag", "ошибка", "DA000", std::string(300, 'W'), "id-000",
                                         "Задвижка", "&lt;/script&gt;&lt;!--&lt;b&gt;x", "0", "0", "1", "3"};
    EXPECT_EQ(dumps[0].rows[0], first);
}

// The tree shows an open branch up to 200 leaves, with a button for the rest.
TEST_F(HtmlPageInBrowser, ABigBranchShowsItsFirstLeaves)
{
    const std::vector<Dump> dumps = open({""});
    ASSERT_EQ(dumps.size(), 1u);
    const std::string &dom = dumps[0].dom;
    const std::vector<std::string> trees = matchesOf(dom, R"(<ul class="tree">([\s\S]*?)</ul></details></li></ul>)");
    ASSERT_FALSE(trees.empty());
    const std::string &branch = trees.front();
    std::size_t leaves = 0;
    for (std::size_t at = branch.find("<li>DA"); at != std::string::npos; at = branch.find("<li>DA", at + 1))
        ++leaves;
    EXPECT_EQ(leaves, 200u);
    EXPECT_NE(branch.find("показать ещё (показано 200 из 250)"), std::string::npos);
}

// With several maps, map=N gives the N-th table the fragment's view; without it every table
// takes it. A failed map shows its error.
TEST_F(HtmlPageInBrowser, SeveralMapsInOnePage)
{
    MapReport second = bigReport();
    second.file = "second.conf";
    MapReport failed;
    failed.file = "gone.conf";
    failed.result.error = "gone.conf: Файл карты не найден";
    writePage({bigReport(), failed, second});
    const struct {
        std::string fragment;
        std::vector<std::string> counters;
    } cases[] = {
        {"map=2&page=3", {"строки 1–100 из 250, страница 1 из 3", "строки 201–250 из 250, страница 3 из 3"}},
        {"page=2", {"строки 101–200 из 250, страница 2 из 3", "строки 101–200 из 250, страница 2 из 3"}},
    };
    const std::vector<Dump> dumps = open({cases[0].fragment, cases[1].fragment});
    for (std::size_t i = 0; i < dumps.size(); ++i) {
        SCOPED_TRACE(cases[i].fragment);
        const std::string &dom = dumps[i].dom;
        EXPECT_EQ(matchesOf(dom, R"(<span class="counter">([^<]*)</span>)"), cases[i].counters);
        EXPECT_NE(dom.find("<p class=\"error\">gone.conf: Файл карты не найден</p>"), std::string::npos);
    }
}

} // namespace
} // namespace mapanalyzer
