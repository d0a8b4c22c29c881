#include "output/HtmlReport.h"

#include "output/RuleText.h"
#include "output/TextEscape.h"

namespace mapanalyzer {

namespace {

constexpr const char *kHead = R"(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<title>Отчёт об анализе карты</title>
<style>
body { font-family: sans-serif; margin: 1em 2em; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #bbb; padding: 2px 6px; text-align: left; vertical-align: top; }
table.findings th { cursor: pointer; background: #eee; }
table.findings th[data-dir="asc"]::after { content: " \25B2"; }
table.findings th[data-dir="desc"]::after { content: " \25BC"; }
td.num { text-align: right; }
ul.tree, ul.tree ul { list-style: none; padding-left: 1.2em; margin: 0; }
.error { color: #b00; }
.new { font-weight: bold; }
</style>
</head>
<body>
<h1>Отчёт об анализе карты</h1>
)";

std::string_view russianLevel(FindingLevel level)
{
    switch (level) {
    case FindingLevel::Note: return "замечание";
    case FindingLevel::Warning: return "предупреждение";
    case FindingLevel::Error: return "ошибка";
    }
    return "";
}

constexpr const char *kScript = R"(<script>
document.querySelectorAll("section.map").forEach(function (section) {
  var table = section.querySelector("table.findings");
  if (!table) return;
  var body = table.tBodies[0], rule = section.querySelector("select.rule"), view = section.querySelector("input.view");
  function filter() {
    var r = rule.value, v = view.value.toLowerCase();
    Array.prototype.forEach.call(body.rows, function (row) {
      row.hidden = (r !== "" && row.dataset.rule !== r) || (v !== "" && row.dataset.view.toLowerCase().indexOf(v) < 0);
    });
  }
  rule.addEventListener("change", filter);
  view.addEventListener("input", filter);
  Array.prototype.forEach.call(table.tHead.rows[0].cells, function (th, column) {
    th.addEventListener("click", function () {
      var ascending = th.dataset.dir !== "asc";
      Array.prototype.forEach.call(table.tHead.rows[0].cells, function (other) { delete other.dataset.dir; });
      th.dataset.dir = ascending ? "asc" : "desc";
      var numeric = th.classList.contains("num");
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = a.cells[column].textContent, y = b.cells[column].textContent;
        var c = numeric ? (Number(x) || 0) - (Number(y) || 0) : x.localeCompare(y);
        return ascending ? c : -c;
      });
      rows.forEach(function (row) { body.appendChild(row); });
    });
  });
});
</script>
)";

void writeCounts(std::ostream &out, const MapReport &report)
{
    out << "<table class=\"counts\"><tr><th>правило</th><th>число</th>"
        << (report.baselineApplied ? "<th>новых</th>" : "") << "<th>описание</th></tr>\n";
    for (FindingRule rule : kAllRules) {
        if (!report.shows(rule))
            continue;
        out << "<tr><td>" << ruleId(rule) << "</td><td class=\"num\">" << report.count(rule) << "</td>";
        if (report.baselineApplied)
            out << "<td class=\"num\">" << report.newCount(rule) << "</td>";
        out << "<td>" << htmlEscape(ruleText(rule).russianTitle) << "</td></tr>\n";
    }
    out << "</table>\n<p>Общее число примитивов карты: " << htmlEscape(report.result.countCaption)
        << "<br>\nиз них непривязано тегов: " << htmlEscape(report.result.nilTagCaption) << "</p>\n";
}

// Nodes with children fold (open as the window shows them expanded).
void writeTree(std::ostream &out, const MapReport &report)
{
    const ReportTree &tree = report.result.tree;
    out << "<details open><summary>отчёт</summary>\n<ul class=\"tree\">\n";
    walkShownTree(
        report,
        [&](ReportTree::NodeId node, bool hasChildren) {
            if (hasChildren)
                out << "<li><details" << (tree.expanded(node) ? " open" : "") << "><summary>"
                    << htmlEscape(tree.text(node)) << "</summary>\n<ul>\n";
            else
                out << "<li>" << htmlEscape(tree.text(node));
        },
        [&](ReportTree::NodeId, bool hasChildren) { out << (hasChildren ? "</ul></details></li>\n" : "</li>\n"); });
    out << "</ul>\n</details>\n";
}

void writeRow(std::ostream &out, const MapReport &report, std::size_t index, const FindingLocation *place)
{
    const Finding &finding = report.result.findings[index];
    const std::string view = place ? htmlEscape(place->viewPath) : "";
    out << "<tr data-rule=\"" << ruleId(finding.rule) << "\" data-view=\"" << view << "\"><td>" << ruleId(finding.rule)
        << "</td><td>" << russianLevel(finding.level) << "</td>";
    if (report.baselineApplied)
        out << (report.state(index) == BaselineState::New ? "<td class=\"new\">новая" : "<td>известная") << "</td>";
    out << "<td>" << htmlEscape(finding.message) << "</td><td>" << view << "</td>";
    if (place) {
        out << "<td>" << htmlEscape(place->objectId) << "</td><td>" << htmlEscape(place->typeName) << "</td><td>"
            << htmlEscape(place->tag) << "</td><td class=\"num\">" << place->x << "</td><td class=\"num\">" << place->y
            << "</td><td class=\"num\">";
        if (place->place.known())
            out << place->place.line << "</td><td class=\"num\">" << place->place.column;
        else
            out << "</td><td class=\"num\">";
        out << "</td></tr>\n";
    } else {
        out << "<td></td><td></td><td></td><td></td><td></td><td></td><td></td></tr>\n";
    }
}

void writeFindings(std::ostream &out, const MapReport &report)
{
    out << "<p>правило: <select class=\"rule\"><option value=\"\">все</option>";
    for (FindingRule rule : kAllRules)
        if (report.shows(rule))
            out << "<option>" << ruleId(rule) << "</option>";
    out << "</select> вид: <input class=\"view\" type=\"search\" placeholder=\"часть имени вида\"></p>\n"
        << "<table class=\"findings\"><thead><tr><th>правило</th><th>уровень</th>"
        << (report.baselineApplied ? "<th>базовый список</th>" : "")
        << "<th>сообщение</th><th>вид</th><th>идентификатор объекта</th><th>тип</th><th>тег</th>"
           "<th class=\"num\">X</th><th class=\"num\">Y</th><th class=\"num\">строка</th>"
           "<th class=\"num\">столбец</th></tr></thead>\n<tbody>\n";
    const std::vector<Finding> &findings = report.result.findings;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        if (!report.shows(findings[i].rule))
            continue;
        if (findings[i].locations.empty())
            writeRow(out, report, i, nullptr);
        for (const FindingLocation &place : findings[i].locations)
            writeRow(out, report, i, &place);
    }
    out << "</tbody></table>\n";
}

} // namespace

void writeHtml(std::ostream &out, const std::vector<MapReport> &reports)
{
    out << kHead;
    for (const MapReport &report : reports) {
        out << "<section class=\"map\">\n<h2>" << htmlEscape(report.file) << "</h2>\n";
        if (report.skipped()) {
            out << "<p>тот же файл, что и " << htmlEscape(report.sameAs) << "; пропущен</p>\n</section>\n";
            continue;
        }
        if (!report.result.completed()) {
            out << "<p class=\"error\">" << htmlEscape(report.result.error) << "</p>\n</section>\n";
            continue;
        }
        writeCounts(out, report);
        writeTree(out, report);
        writeFindings(out, report);
        out << "</section>\n";
    }
    out << kScript << "</body>\n</html>\n";
}

} // namespace mapanalyzer
