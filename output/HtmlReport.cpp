#include "output/HtmlReport.h"

#include "output/HtmlPage.h"
#include "output/RuleText.h"
#include "output/RunCounters.h"
#include "output/ScriptJson.h"
#include "output/TextEscape.h"

#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace mapanalyzer {

namespace {

// Texts the data repeats, written once and named by their index.
class SharedTexts {
public:
    std::size_t indexOf(std::string_view text)
    {
        const auto [at, added] = indexes_.try_emplace(text, texts_.size());
        if (added)
            texts_.push_back(text);
        return at->second;
    }
    void write(std::ostream &out) const
    {
        out << '[';
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            out << (i ? "," : "");
            writeScriptJsonString(out, texts_[i]);
        }
        out << ']';
    }

private:
    std::unordered_map<std::string_view, std::size_t> indexes_;
    std::vector<std::string_view> texts_;
};

void writeHead(std::ostream &out)
{
    out << "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Отчёт об анализе карты</title>\n<style>\n"
        << htmlPageStyle() << "</style>\n</head>\n<body>\n<h1>Отчёт об анализе карты</h1>\n";
}

// The file and, once a run began, its local time with the offset from UTC.
void writeMeta(std::ostream &out, const MapReport &report)
{
    out << "<p class=\"meta\">Файл карты: " << htmlEscape(report.file);
    const QDateTime &at = report.result.startedAt;
    if (at.isValid()) {
        const int offset = at.offsetFromUtc();
        const QString zone = QStringLiteral("UTC%1%2:%3")
                                 .arg(QLatin1Char(offset < 0 ? '-' : '+'))
                                 .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(std::abs(offset) / 60 % 60, 2, 10, QLatin1Char('0'));
        out << "; время анализа: <time datetime=\"" << at.toString(Qt::ISODate).toStdString() << "\">"
            << at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")).toStdString() << ' ' << zone.toStdString()
            << "</time>";
    }
    out << "</p>\n";
}

void writeCounts(std::ostream &out, const MapReport &report)
{
    out << "<table class=\"counts\"><tr><th>правило</th><th>число</th>"
        << (report.baselineApplied ? "<th>новых</th>" : "") << "<th>описание</th></tr>\n";
    for (const Rule *rule : report.registry()) {
        if (!report.shows(rule))
            continue;
        out << "<tr><td>" << rule->id << "</td><td class=\"num\">" << report.count(rule) << "</td>";
        if (report.baselineApplied)
            out << "<td class=\"num\">" << report.newCount(rule) << "</td>";
        out << "<td>" << htmlEscape(ruleText(rule).russianTitle) << "</td></tr>\n";
    }
    const auto [primitives, unbound] = runCounters(report.result.primitives, report.result.unbound.value_or(0));
    out << "</table>\n<p>" << htmlEscape(primitives.caption) << ' ' << primitives.value << "<br>\n"
        << htmlEscape(unbound.caption) << ' ' << unbound.value << "</p>\n";
}

struct Column {
    const char *key;
    const char *title;
    int width; // percent of the table, with the baseline column / without it
    int widthWithoutBaseline;
};

// Widths chosen so that every column stays readable at 1280 px; long cells wrap.
constexpr Column kColumns[] = {
    {"rule", "правило", 10, 11},      {"level", "уровень", 10, 11},    {"state", "базовый список", 8, 0},
    {"message", "сообщение", 13, 15}, {"view", "вид", 12, 14},         {"id", "идентификатор объекта", 11, 11},
    {"type", "тип", 7, 8},            {"tag", "тег", 8, 9},            {"x", "X", 4, 4},
    {"y", "Y", 4, 4},                 {"line", "строка", 6, 6},        {"column", "столбец", 7, 7},
};

void writeFindingsFrame(std::ostream &out, const MapReport &report)
{
    out << "<h3>Находки</h3>\n<div class=\"controls\"><label>правило: <select class=\"rule\">"
           "<option value=\"\">все</option>";
    for (const Rule *rule : report.registry())
        if (report.shows(rule))
            out << "<option>" << rule->id << "</option>";
    out << "</select></label> <label>вид: <input class=\"view\" type=\"search\" placeholder=\"часть имени вида\">"
           "</label> <label>поиск: <input class=\"q\" type=\"search\" placeholder=\"текст в любом столбце\"></label> "
           "<button type=\"button\" class=\"reset\">сбросить</button></div>\n"
           "<div class=\"pager\"><button type=\"button\" data-go=\"first\">« первая</button>"
           "<button type=\"button\" data-go=\"back\">‹ назад</button><span class=\"counter\"></span>"
           "<button type=\"button\" data-go=\"next\">вперёд ›</button>"
           "<button type=\"button\" data-go=\"last\">последняя »</button></div>\n<table class=\"findings\"><colgroup>";
    for (const Column &c : kColumns)
        if (report.baselineApplied || c.widthWithoutBaseline)
            out << "<col style=\"width:" << (report.baselineApplied ? c.width : c.widthWithoutBaseline) << "%\">";
    out << "</colgroup>\n<thead><tr>";
    for (const Column &c : kColumns) {
        if (!report.baselineApplied && !c.widthWithoutBaseline)
            continue;
        const std::string_view key = c.key;
        const bool numeric = key == "x" || key == "y" || key == "line" || key == "column";
        out << "<th data-key=\"" << key << '"' << (numeric ? " class=\"num\"" : "") << '>' << c.title << "</th>";
    }
    out << "</tr></thead>\n<tbody></tbody></table>\n";
}

// Every text of the map's data but object ids and tags: views, type names, finding messages and
// tree texts, each written once (a finding's message is also its line in the tree).
SharedTexts sharedTexts(const MapReport &report)
{
    SharedTexts texts;
    walkShownTree(report, [&](ReportTree::NodeId node, bool) { texts.indexOf(report.result.tree.text(node)); },
                  [](ReportTree::NodeId, bool) {});
    for (const Finding &finding : report.result.findings) {
        if (!report.shows(finding.rule))
            continue;
        texts.indexOf(finding.message);
        for (const FindingLocation &place : finding.locations) {
            texts.indexOf(place.viewPath);
            texts.indexOf(place.typeName);
        }
    }
    return texts;
}

// The shown findings: [rule, level, baseline state (0 new, 1 known, -1 none), message].
void writeFindings(std::ostream &out, const MapReport &report, SharedTexts &texts)
{
    out << ",\n\"findings\":[";
    const std::vector<Finding> &findings = report.result.findings;
    bool first = true;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        if (!report.shows(findings[i].rule))
            continue;
        const int state = report.baselineApplied ? (report.state(i) == BaselineState::New ? 0 : 1) : -1;
        out << (first ? "[" : ",\n[") << report.registry().indexOf(findings[i].rule) << ','
            << static_cast<int>(findings[i].level) << ',' << state << ',' << texts.indexOf(findings[i].message) << ']';
        first = false;
    }
    out << "]";
}

// One row per place a shown finding involves: [finding, view, object id, type, tag, x, y, line,
// column]; a finding without places has the row [finding].
void writeRows(std::ostream &out, const MapReport &report, SharedTexts &texts)
{
    out << ",\n\"rows\":[";
    std::size_t shown = 0;
    bool first = true;
    for (const Finding &finding : report.result.findings) {
        if (!report.shows(finding.rule))
            continue;
        if (finding.locations.empty()) {
            out << (first ? "[" : ",\n[") << shown << ']';
            first = false;
        }
        for (const FindingLocation &place : finding.locations) {
            out << (first ? "[" : ",\n[") << shown << ',' << texts.indexOf(place.viewPath) << ',';
            writeScriptJsonString(out, place.objectId);
            out << ',' << texts.indexOf(place.typeName) << ',';
            writeScriptJsonString(out, place.tag);
            out << ',' << place.x << ',' << place.y << ',';
            if (place.place.known())
                out << place.place.line << ',' << place.place.column << ']';
            else
                out << "null,null]";
            first = false;
        }
        ++shown;
    }
    out << "]";
}

// The shown report tree in depth-first order: [text, parent (-1 for a top node), open].
void writeTree(std::ostream &out, const MapReport &report, SharedTexts &texts)
{
    const ReportTree &tree = report.result.tree;
    out << ",\n\"tree\":[";
    std::vector<long long> parents;
    long long next = 0;
    walkShownTree(
        report,
        [&](ReportTree::NodeId node, bool hasChildren) {
            out << (next ? ",\n[" : "[") << texts.indexOf(tree.text(node)) << ','
                << (parents.empty() ? -1 : parents.back()) << ',' << (hasChildren && tree.expanded(node) ? 1 : 0)
                << ']';
            if (hasChildren)
                parents.push_back(next);
            ++next;
        },
        [&](ReportTree::NodeId, bool hasChildren) {
            if (hasChildren)
                parents.pop_back();
        });
    out << "]";
}

// The map's data for the page's script, texts given as indexes into "texts"; every text is
// escaped so that nothing in it can end the script element.
void writeData(std::ostream &out, const MapReport &report)
{
    out << "<script type=\"application/json\" class=\"data\">{\"rules\":[";
    // Findings name their rule by its place here: every rule up to the last one on by default
    // or shown, so that a page lists the same rules as long as no further rule was asked for.
    const RuleRegistry &registry = report.registry();
    std::size_t listed = 0;
    for (std::size_t r = 0; r < registry.size(); ++r)
        if (registry[r]->onByDefault || report.shows(registry[r]))
            listed = r + 1;
    for (std::size_t r = 0; r < listed; ++r)
        out << (r == 0 ? "\"" : ",\"") << registry[r]->id << '"';
    out << "],\n\"texts\":";
    SharedTexts texts = sharedTexts(report);
    texts.write(out);
    writeFindings(out, report, texts);
    writeRows(out, report, texts);
    writeTree(out, report, texts);
    out << "}</script>\n";
}

void writeMap(std::ostream &out, const MapReport &report)
{
    out << "<section class=\"map\">\n<h2>" << htmlEscape(report.file) << "</h2>\n";
    if (report.skipped()) {
        out << "<p>тот же файл, что и " << htmlEscape(report.sameAs) << "; пропущен</p>\n</section>\n";
        return;
    }
    writeMeta(out, report);
    if (!report.result.completed()) {
        out << "<p class=\"error\">" << htmlEscape(report.result.error) << "</p>\n</section>\n";
        return;
    }
    writeCounts(out, report);
    out << "<details open><summary>отчёт</summary>\n<ul class=\"tree\"></ul>\n</details>\n";
    writeFindingsFrame(out, report);
    writeData(out, report);
    out << "</section>\n";
}

// The page's head goes before the first map, its script after the last.
class HtmlReportStream final : public ReportStream {
public:
    explicit HtmlReportStream(std::ostream &out) : out_(out) {}

    void write(const MapReport &report) override
    {
        begin();
        writeMap(out_, report);
    }

    void finish() override
    {
        begin();
        out_ << "<script>\n" << htmlPageScript() << "</script>\n</body>\n</html>\n";
    }

private:
    void begin()
    {
        if (!std::exchange(begun_, true))
            writeHead(out_);
    }

    std::ostream &out_;
    bool begun_ = false;
};

} // namespace

void writeHtml(std::ostream &out, const std::vector<MapReport> &reports)
{
    HtmlReportStream stream(out);
    for (const MapReport &report : reports)
        stream.write(report);
    stream.finish();
}

std::unique_ptr<ReportStream> htmlReportStream(std::ostream &out) { return std::make_unique<HtmlReportStream>(out); }

} // namespace mapanalyzer
