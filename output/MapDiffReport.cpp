/*
 * Writes one map comparison in four forms: an indented text tree, JSON, an HTML page and problem
 * lines for editors. Text, HTML and the lines share the Russian sentences built by the two
 * describe functions, while JSON takes the raw fields and fixed ids. The sentence helpers return
 * unescaped text, and escaping is left to the point of output, such as TextTree, htmlList or
 * noteLine, so that it happens once. The text and HTML writers start a new group when the view
 * differs from the previous primitive's, so they count on the primitives being ordered by view.
 */
#include "output/MapDiffReport.h"

#include "output/HtmlPage.h"
#include "output/IndentedJsonWriter.h"
#include "output/TextEscape.h"
#include "analysis/MapComparison.h"

#include <algorithm>

namespace mapanalyzer {

namespace {

using Kind = PrimitiveChangeKind;

// The ids the JSON schema names the kinds and states by.
std::string_view changeKindId(Kind kind)
{
    // Readers of the JSON depend on these strings, so renaming an enumerator must not change them.
    // The switch has no default, which lets a compiler warn when a new kind is left out; the empty
    // string below covers only a value outside the listed ones.
    switch (kind) {
    case Kind::Added: return "added";
    case Kind::Removed: return "removed";
    case Kind::Moved: return "moved";
    case Kind::Resized: return "resized";
    case Kind::Rebound: return "rebound";
    case Kind::Retyped: return "retyped";
    case Kind::ChangedView: return "moved-to-another-view";
    case Kind::LinksChanged: return "links-changed";
    }
    return "";
}

std::string_view findingStateId(FindingChange::State state)
{
    switch (state) {
    case FindingChange::State::New: return "new";
    case FindingChange::State::Fixed: return "fixed";
    case FindingChange::State::Unchanged: return "unchanged";
    }
    return "";
}

std::string point(const FindingLocation &at)
{
    return "(X:" + std::to_string(at.x) + ",Y:" + std::to_string(at.y) + ")";
}

std::string size(const FindingLocation &at)
{
    // An unknown side shows as a question mark, so a width of 40 without a height gives "40×?".
    const auto side = [](const std::optional<std::int32_t> &v) { return v ? std::to_string(*v) : std::string("?"); };
    return side(at.width) + "×" + side(at.height);
}

std::string joined(const std::vector<std::string> &texts)
{
    std::string out;
    for (const std::string &text : texts)
        out += (out.empty() ? "" : ", ") + text;
    // An empty list reads as "нет" (none), so that neither side of an arrow in a change text is
    // left blank.
    return out.empty() ? "нет" : out;
}

std::string orNone(const std::string &text) { return text.empty() ? "нет" : text; }

// The primitive as a person recognises it: its type, id, first tag and place.
std::string label(const PrimitiveState &p)
{
    const FindingLocation &at = p.where;
    // The GUID stands in when the type has no name. Empty id and tag parts are left out with their
    // commas, so a full label reads like "Кнопка, id 12, тег T1 (X:10,Y:20)" and the barest is a
    // type and a point.
    std::string text = (at.typeName.empty() ? at.typeGuid : at.typeName).str();
    if (!at.objectId.empty())
        text += ", id " + at.objectId;
    if (!at.tag.empty())
        text += ", тег " + at.tag;
    return text + " " + point(at);
}

std::string kindText(const PrimitiveChange &c, Kind kind)
{
    // Both sides are read at once, so this is only for a primitive present in both maps. describe
    // keeps to that by returning early for added and removed ones, which is why those two kinds
    // give no text below.
    const FindingLocation &was = c.before->where;
    const FindingLocation &is = c.after->where;
    switch (kind) {
    case Kind::Moved: return "перемещён " + point(was) + " → " + point(is);
    case Kind::Resized: return "изменён размер " + size(was) + " → " + size(is);
    case Kind::Rebound: return "другие теги: " + joined(c.before->tags) + " → " + joined(c.after->tags);
    case Kind::Retyped:
        return "другой тип: " + (was.typeName.empty() ? was.typeGuid : was.typeName) + " → "
            + (is.typeName.empty() ? is.typeGuid : is.typeName);
    // Only the old view is named here, because the writers print the change's own view themselves,
    // as a group heading or at the end of the line.
    case Kind::ChangedView: return "перенесён с вида " + was.viewPath;
    case Kind::LinksChanged:
        return "другая ссылка на вид: " + orNone(c.before->attachedView) + " → " + orNone(c.after->attachedView);
    case Kind::Added:
    case Kind::Removed: break;
    }
    return {};
}

// One line about a primitive: what it is and what changed.
std::string describe(const PrimitiveChange &c)
{
    // These two kinds come first because each has only one side that can be relied on: after for
    // an added primitive, before for a removed one.
    if (c.has(Kind::Added))
        return "Добавлен: " + label(*c.after);
    if (c.has(Kind::Removed))
        return "Удалён: " + label(*c.before);
    // A changed primitive is labelled by its new state, and its kinds are joined with semicolons.
    // One moved from 10,20 to 15,20 and made taller ends in "перемещён (X:10,Y:20) → (X:15,Y:20);
    // изменён размер 40×20 → 40×30".
    std::string text = "Изменён: " + label(*c.after) + ": ";
    for (std::size_t i = 0; i < c.kinds.size(); ++i)
        text += (i ? "; " : "") + kindText(c, c.kinds[i]);
    return text;
}

std::vector<std::string> describe(const ViewChange &v)
{
    if (v.added)
        return {"Добавлен вид: " + v.newName};
    if (v.removed)
        return {"Удалён вид: " + v.oldName};
    // Renaming and moving can happen together, so one view may give two lines, and a view with no
    // flag set gives none. The second line uses the new name, which fits the rename line before
    // it.
    std::vector<std::string> lines;
    if (v.renamed)
        lines.push_back("Переименован вид: " + v.oldName + " → " + v.newName);
    if (v.moved)
        lines.push_back("Перемещён вид: " + v.newName + " (был в " + orNone(v.oldParent) + ", теперь в "
                        + orNone(v.newParent) + ")");
    return lines;
}

std::string findingLine(const Finding &f)
{
    std::string text = "[" + std::string(ruleId(f.rule)) + "] " + f.message;
    if (!f.context.empty())
        text += " — " + f.context;
    // Only the first location is named, to keep the finding on one line; jsonFindings lists them
    // all.
    if (!f.locations.empty()) {
        const FindingLocation &at = f.locations.front();
        text += " (вид " + at.viewPath + (at.objectId.empty() ? "" : ", id " + at.objectId) + ")";
    }
    return text;
}

std::string countsText(const ChangeCounts &c)
{
    // Covers primitives only; the finding counts in the same struct are printed separately.
    return "добавлено " + std::to_string(c.added) + ", удалено " + std::to_string(c.removed) + ", изменено "
        + std::to_string(c.changed);
}

class TextTree {
public:
    explicit TextTree(std::ostream &out) : out_(out) {}
    // Text is escaped here, so callers pass it raw. The indent is two blanks a level: depth 3
    // starts after six.
    void line(int depth, const std::string &text) { out_ << std::string(2 * depth, ' ') << escapedText(text) << '\n'; }

private:
    std::ostream &out_;
};

void textViews(TextTree &tree, const MapComparison &diff)
{
    // The lines are collected first because the heading above them states how many there are. That
    // number counts changes and not views: a view both renamed and moved adds 2.
    std::vector<std::string> lines;
    for (const ViewChange &v : diff.views)
        for (std::string &line : describe(v))
            lines.push_back(std::move(line));
    tree.line(1, "Виды: изменений " + std::to_string(lines.size()));
    for (const std::string &line : lines)
        tree.line(2, line);
}

void textPrimitives(TextTree &tree, const MapComparison &diff)
{
    tree.line(1, "Примитивы: " + countsText(diff.total));
    // Points at the view of the current group, and null means no heading has been printed yet. The
    // string it points to belongs to diff, so it stays valid through the loop.
    const std::string *view = nullptr;
    for (const PrimitiveChange &c : diff.primitives) {
        if (!view || *view != c.view) {
            view = &c.view;
            // perView has to hold an entry for the view of any listed primitive change, since the
            // result of the search is used directly.
            const auto counts = std::find_if(diff.perView.begin(), diff.perView.end(),
                                             [&](const ViewCounts &v) { return v.view == c.view; });
            tree.line(2, c.view + ": " + countsText(counts->counts));
        }
        tree.line(3, describe(c));
    }
}

void textFindings(TextTree &tree, const MapComparison &diff)
{
    const ChangeCounts &t = diff.total;
    tree.line(1, "Неточности: новых " + std::to_string(t.newFindings) + ", исправленных "
                     + std::to_string(t.fixedFindings) + ", без изменений " + std::to_string(t.unchangedFindings));
    // Walks the findings once per state, so new ones come before fixed ones whatever their order
    // in diff. Unchanged findings show only as a number in the heading.
    for (const auto state : {FindingChange::State::New, FindingChange::State::Fixed}) {
        // Skips the subheading when it would have nothing under it, which relies on the totals
        // agreeing with the findings list.
        if ((state == FindingChange::State::New ? t.newFindings : t.fixedFindings) == 0)
            continue;
        tree.line(2, state == FindingChange::State::New ? "Новые" : "Исправленные");
        for (const FindingChange &f : diff.findings)
            if (f.state == state)
                tree.line(3, findingLine(f.finding));
    }
}

void jsonCounts(IndentedJsonWriter &json, const ChangeCounts &c)
{
    // Used for the whole comparison and for single views, so both have the same six members. The
    // casts give the writer a 64-bit signed value whatever the type of the counts.
    json.beginObject();
    json.member("added", static_cast<std::int64_t>(c.added));
    json.member("removed", static_cast<std::int64_t>(c.removed));
    json.member("changed", static_cast<std::int64_t>(c.changed));
    json.member("newFindings", static_cast<std::int64_t>(c.newFindings));
    json.member("fixedFindings", static_cast<std::int64_t>(c.fixedFindings));
    json.member("unchangedFindings", static_cast<std::int64_t>(c.unchangedFindings));
    json.endObject();
}

void jsonPlace(IndentedJsonWriter &json, SourcePlace place)
{
    // An unknown place leaves both members out instead of writing null or 1:1. The members go into
    // the object the caller has open.
    if (!place.known())
        return;
    json.member("line", static_cast<std::int64_t>(place.line));
    json.member("column", static_cast<std::int64_t>(place.column));
}

void jsonPrimitive(IndentedJsonWriter &json, const PrimitiveState &p)
{
    const FindingLocation &at = p.where;
    json.beginObject();
    json.member("view", at.viewPath);
    json.member("objectId", at.objectId);
    json.member("type", at.typeGuid);
    json.member("typeName", at.typeName);
    // The whole tag list is written, not just the first tag that label shows, and a primitive
    // without tags gets an empty array.
    json.key("tags");
    json.beginArray();
    for (const std::string &tag : p.tags)
        json.string(tag);
    json.endArray();
    json.member("x", at.x);
    json.member("y", at.y);
    if (at.width)
        json.member("width", *at.width);
    if (at.height)
        json.member("height", *at.height);
    // Always written, so an empty string here means no attached view, whereas width and height are
    // left out when unknown.
    json.member("attachedView", p.attachedView);
    jsonPlace(json, at.place);
    json.endObject();
}

void jsonViewSide(IndentedJsonWriter &json, std::string_view side, const std::string &name, const std::string &parent)
{
    json.key(side);
    json.beginObject();
    json.member("name", name);
    json.member("parent", parent);
    json.endObject();
}

void jsonViews(IndentedJsonWriter &json, const MapComparison &diff)
{
    json.key("views");
    json.beginArray();
    for (const ViewChange &v : diff.views) {
        json.beginObject();
        json.key("changes");
        json.beginArray();
        // Pairs each flag with its id so that the array has a fixed order; a view both renamed and
        // moved gives "renamed", "moved".
        for (const auto &[on, name] : {std::pair{v.added, "added"}, {v.removed, "removed"}, {v.renamed, "renamed"},
                                       {v.moved, "moved"}})
            if (on)
                json.string(name);
        json.endArray();
        json.member("id", v.id);
        // An added view has no old side and a removed one no new side, so a reader must expect
        // either member to be absent.
        if (!v.added)
            jsonViewSide(json, "old", v.oldName, v.oldParent);
        if (!v.removed)
            jsonViewSide(json, "new", v.newName, v.newParent);
        json.endObject();
    }
    json.endArray();
}

void jsonPrimitives(IndentedJsonWriter &json, const MapComparison &diff)
{
    json.key("primitives");
    json.beginArray();
    for (const PrimitiveChange &c : diff.primitives) {
        json.beginObject();
        json.member("view", c.view);
        json.key("changes");
        json.beginArray();
        for (Kind kind : c.kinds)
            json.string(changeKindId(kind));
        json.endArray();
        // Presence of the state itself decides which sides are written, not the kinds, so an added
        // primitive without a before has only "new".
        if (c.before) {
            json.key("old");
            jsonPrimitive(json, *c.before);
        }
        if (c.after) {
            json.key("new");
            jsonPrimitive(json, *c.after);
        }
        json.endObject();
    }
    json.endArray();
}

void jsonFindings(IndentedJsonWriter &json, const MapComparison &diff)
{
    json.key("findings");
    json.beginArray();
    // Unlike the text and HTML forms, this lists unchanged findings too, told apart by "state".
    for (const FindingChange &f : diff.findings) {
        json.beginObject();
        json.member("state", findingStateId(f.state));
        json.member("rule", ruleId(f.finding.rule));
        json.member("level", levelName(f.finding.level));
        json.member("message", f.finding.message);
        json.key("locations");
        json.beginArray();
        for (const FindingLocation &at : f.finding.locations) {
            json.beginObject();
            json.member("view", at.viewPath);
            json.member("objectId", at.objectId);
            json.member("tag", at.tag);
            jsonPlace(json, at.place);
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
}

void noteLine(std::ostream &out, const std::string &file, SourcePlace place, std::string_view word,
              const std::string &text)
{
    // Line and column fall back to 1 together, since matchers need numbers in both positions.
    out << escapedPlaceFile(file) << ':' << (place.known() ? place.line : 1) << ':' << (place.known() ? place.column : 1)
        << ": " << word << ": " << escapedText(text) << '\n';
}

void htmlCounts(std::ostream &out, const ChangeCounts &c)
{
    out << "<table class=\"counts\"><tr><th>примитивов добавлено</th><th>удалено</th><th>изменено</th>"
           "<th>новых неточностей</th><th>исправленных</th><th>без изменений</th></tr>\n<tr>";
    // The order must match the header cells above, as nothing else ties a number to its column.
    for (std::size_t n : {c.added, c.removed, c.changed, c.newFindings, c.fixedFindings, c.unchangedFindings})
        out << "<td class=\"num\">" << n << "</td>";
    out << "</tr></table>\n";
}

void htmlList(std::ostream &out, const std::vector<std::string> &items)
{
    // Items are escaped here and must arrive raw. An empty vector still gives an empty list
    // element.
    out << "<ul>\n";
    for (const std::string &item : items)
        out << "<li>" << htmlEscape(item) << "</li>\n";
    out << "</ul>\n";
}

void htmlViews(std::ostream &out, const MapComparison &diff)
{
    std::vector<std::string> items;
    for (const ViewChange &v : diff.views)
        for (std::string &line : describe(v))
            items.push_back(std::move(line));
    out << "<h2>Виды: изменений " << items.size() << "</h2>\n";
    htmlList(out, items);
}

void htmlPrimitives(std::ostream &out, const MapComparison &diff)
{
    out << "<h2>Примитивы: " << htmlEscape(countsText(diff.total)) << "</h2>\n";
    // The outer loop has no step of its own: the inner one moves i past the run of changes in the
    // same view. It takes at least one, as the first change matches its own view, so the loop
    // ends. Views A, A, B take i from 0 to 2 to 3 and give two sections.
    for (std::size_t i = 0; i < diff.primitives.size();) {
        const std::string &view = diff.primitives[i].view;
        std::vector<std::string> items;
        for (; i < diff.primitives.size() && diff.primitives[i].view == view; ++i)
            items.push_back(describe(diff.primitives[i]));
        const auto counts = std::find_if(diff.perView.begin(), diff.perView.end(),
                                         [&](const ViewCounts &v) { return v.view == view; });
        out << "<section>\n<h3>" << htmlEscape(view + ": " + countsText(counts->counts)) << "</h3>\n";
        htmlList(out, items);
        out << "</section>\n";
    }
}

void htmlFindings(std::ostream &out, const MapComparison &diff)
{
    out << "<h2>Неточности: новых " << diff.total.newFindings << ", исправленных " << diff.total.fixedFindings
        << "</h2>\n<table class=\"findings\"><thead><tr><th>состояние</th><th>правило</th><th>сообщение</th>"
           "<th>вид</th><th>id</th><th>тег</th><th>строка</th></tr></thead>\n<tbody>\n";
    for (const FindingChange &f : diff.findings) {
        if (f.state == FindingChange::State::Unchanged)
            continue;
        // A finding without locations gets a default one, so its row keeps all seven cells. It is
        // a copy because one branch makes a temporary.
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

void writeDiffText(std::ostream &out, const MapComparison &diff, const std::string &oldFile,
                   const std::string &newFile, DiffSections sections)
{
    out << "Сравнение карт: " << escapedFileName(oldFile) << " → " << escapedFileName(newFile) << '\n';
    // The title stands at depth 0, so the sections start at depth 1 and their entries go deeper.
    TextTree tree(out);
    if (sections.views)
        textViews(tree, diff);
    if (sections.primitives)
        textPrimitives(tree, diff);
    if (sections.findings)
        textFindings(tree, diff);
}

void writeDiffJson(std::ostream &out, const MapComparison &diff, const std::string &oldFile,
                   const std::string &newFile, DiffSections sections)
{
    IndentedJsonWriter json(out);
    json.beginObject();
    json.member("old", oldFile);
    json.member("new", newFile);
    // The totals are written whatever sections are chosen, finding counts included.
    json.key("counts");
    jsonCounts(json, diff.total);
    if (sections.views)
        jsonViews(json, diff);
    if (sections.primitives)
        jsonPrimitives(json, diff);
    if (sections.findings)
        jsonFindings(json, diff);
    // The per-view counts cover primitives and findings, so either section brings them in whole;
    // with views alone they are left out.
    if (sections.primitives || sections.findings) {
        json.key("perView");
        json.beginArray();
        for (const ViewCounts &v : diff.perView) {
            json.beginObject();
            json.member("view", v.view);
            json.key("counts");
            jsonCounts(json, v.counts);
            json.endObject();
        }
        json.endArray();
    }
    json.endObject();
}

void writeDiffHtml(std::ostream &out, const MapComparison &diff, const std::string &oldFile,
                   const std::string &newFile, DiffSections sections)
{
    // The page declares UTF-8, and a file name may hold other bytes, so names go through validUtf8
    // before HTML escaping. The counts table is shown whatever sections are chosen.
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

void writeDiffLines(std::ostream &out, const MapComparison &diff, const std::string &newFile,
                    DiffSections sections)
{
    // The old file is not named in this form: a removed view or primitive is also reported against
    // the new file, at the place its change carries.
    if (sections.views)
        for (const ViewChange &v : diff.views)
            for (const std::string &text : describe(v))
                noteLine(out, newFile, v.place, "note", text);
    if (sections.primitives)
        for (const PrimitiveChange &c : diff.primitives)
            noteLine(out, newFile, c.place, "note", describe(c) + " (вид " + c.view + ")");
    // Only new findings are listed, since a fixed one no longer stands in the new map and an
    // unchanged one is no difference. The first location gives the place, and a finding without
    // any uses a default one.
    if (sections.findings)
        for (const FindingChange &f : diff.findings)
            if (f.state == FindingChange::State::New)
                noteLine(out, newFile, f.finding.locations.empty() ? SourcePlace{} : f.finding.locations.front().place,
                         "warning", findingLine(f.finding));
}

} // namespace mapanalyzer
