/*
 * Writes the HTML comparison straight to the stream, in one pass over a MapComparison that is
 * already computed. writeDiffHtml opens the page, puts the totals first whatever sections are
 * asked for, then calls one helper for each chosen section and closes the page. The helpers share
 * nothing but the stream, so the order of the calls is the order on the page.
 */
#include "output/DiffHtmlReport.h"

#include "output/DiffWording.h"
#include "output/HtmlPage.h"
#include "output/TextEscape.h"

#include <algorithm>

namespace mapanalyzer {

namespace {

void htmlCounts(std::ostream &out, const ChangeCounts &c)
{
    out << "<table class=\"counts\"><tr><th>примитивов добавлено</th><th>удалено</th><th>изменено</th>"
           "<th>новых неточностей</th><th>исправленных</th><th>без изменений</th></tr>\n<tr>";
    // This order must match the header cells above: position alone ties a number to its title.
    for (std::size_t n : {c.added, c.removed, c.changed, c.newFindings, c.fixedFindings, c.unchangedFindings})
        out << "<td class=\"num\">" << n << "</td>";
    out << "</tr></table>\n";
}

// Escapes the items itself, so callers pass plain text; an item escaped beforehand would show its
// entities on the page.
void htmlList(std::ostream &out, const std::vector<std::string> &items)
{
    out << "<ul>\n";
    for (const std::string &item : items)
        out << "<li>" << htmlEscape(item) << "</li>\n";
    out << "</ul>\n";
}

void htmlViews(std::ostream &out, const MapComparison &diff)
{
    const std::vector<std::string> items = viewChangeLines(diff);
    out << "<h2>" << htmlEscape(viewsHeading(items.size())) << "</h2>\n";
    htmlList(out, items);
}

void htmlPrimitives(std::ostream &out, const MapComparison &diff)
{
    out << "<h2>" << htmlEscape(primitivesHeading(diff.total)) << "</h2>\n";
    // The inner loop moves i past a run of changes with the same view, so this loop has no step of
    // its own. Changes of one view must stand together: views A, A, B give two sections, while A,
    // B, A would give three and repeat A's heading.
    for (std::size_t i = 0; i < diff.primitives.size();) {
        const std::string &view = diff.primitives[i].view;
        std::vector<std::string> items;
        for (; i < diff.primitives.size() && diff.primitives[i].view == view; ++i)
            items.push_back(primitiveChangeLine(diff.primitives[i]));
        const auto counts = std::find_if(diff.perView.begin(), diff.perView.end(),
                                         [&](const ViewCounts &v) { return v.view == view; });
        out << "<section>\n<h3>" << htmlEscape(viewCountsLine(view, counts->counts)) << "</h3>\n";
        htmlList(out, items);
        out << "</section>\n";
    }
}

void htmlFindings(std::ostream &out, const MapComparison &diff)
{
    out << "<h2>" << htmlEscape(newAndFixedFindingsHeading(diff.total))
        << "</h2>\n<table class=\"findings\"><thead><tr><th>состояние</th><th>правило</th><th>сообщение</th>"
           "<th>вид</th><th>id</th><th>тег</th><th>строка</th></tr></thead>\n<tbody>\n";
    for (const FindingChange &f : diff.findings) {
        // Unchanged findings have no row; they show up only as a number in the counts table.
        if (f.state == FindingChange::State::Unchanged)
            continue;
        // A finding may have several locations, but its row shows the first. The default one
        // stands in when there are none, as front() must not be called on an empty vector.
        const FindingLocation at = f.finding.locations.empty() ? FindingLocation{} : f.finding.locations.front();
        const bool isNew = f.state == FindingChange::State::New;
        out << "<tr" << (isNew ? " class=\"new\"" : "") << "><td>" << (isNew ? "новая" : "исправлена") << "</td><td>"
            << ruleId(f.finding.rule) << "</td><td>" << htmlEscape(f.finding.message) << "</td><td>"
            << htmlEscape(at.viewPath) << "</td><td>" << htmlEscape(at.objectId) << "</td><td>" << htmlEscape(at.tag)
            << "</td><td class=\"num\">" << (at.place.known() ? std::to_string(at.place.line) : "") << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
}

} // namespace

void writeDiffHtml(std::ostream &out, const MapComparison &diff, const std::string &oldFile,
                   const std::string &newFile, DiffSections sections)
{
    // File names pass through validUtf8 before escaping, because the page declares UTF-8 and a
    // file name need not be valid in it.
    out << "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Сравнение карт</title>\n<style>\n"
        << htmlPageStyle() << "</style>\n</head>\n<body>\n<h1>Сравнение карт</h1>\n<p class=\"meta\">было: "
        << htmlEscape(validUtf8(oldFile)) << "<br>стало: " << htmlEscape(validUtf8(newFile)) << "</p>\n";
    htmlCounts(out, diff.total);
    if (sections.views)
        htmlViews(out, diff);
    if (sections.primitives)
        htmlPrimitives(out, diff);
    if (sections.findings)
        htmlFindings(out, diff);
    out << "</body>\n</html>\n";
}

} // namespace mapanalyzer
