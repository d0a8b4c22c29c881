/*
 * Builds the Russian sentences for a comparison from its change records, with small helpers for
 * points, sizes, tags and types. The line builders branch on the flags or kinds of a change to
 * choose whether they read its old or its new side. The functions keep no state between calls, and
 * DiffTree puts their lines in order under the headings worded here.
 */
#include "output/DiffWording.h"

#include "analysis/rules/Rule.h"

namespace mapanalyzer {

namespace {

using Kind = PrimitiveChangeKind;

std::string point(const FindingLocation &at)
{
    return "(X:" + std::to_string(at.x) + ",Y:" + std::to_string(at.y) + ")";
}

// A side a `Rect` does not give is unknown, not zero.
std::string size(const FindingLocation &at)
{
    const auto side = [](const std::optional<std::int32_t> &v) { return v ? std::to_string(*v) : std::string("?"); };
    return side(at.width) + "×" + side(at.height);
}

// Fills in for an empty tag list, attached view or parent, so that a sentence keeps both of its
// sides.
std::string orNone(const std::string &text) { return text.empty() ? "нет" : text; }

// The comma goes in once out holds text: tags A and B give "A, B", and an empty list gives "нет".
std::string joined(const std::vector<std::string> &texts)
{
    std::string out;
    for (const std::string &text : texts)
        out += (out.empty() ? "" : ", ") + text;
    return orNone(out);
}

// Falls back to the GUID when the type has no name.
std::string typeOf(const FindingLocation &at) { return (at.typeName.empty() ? at.typeGuid : at.typeName).str(); }

// The primitive as a person recognises it: its type, id, first tag and place.
std::string label(const PrimitiveState &p)
{
    const FindingLocation &at = p.where;
    std::string text = typeOf(at);
    if (!at.objectId.empty())
        text += ", id " + at.objectId;
    if (!at.tag.empty())
        text += ", тег " + at.tag;
    return text + " " + point(at);
}

// Reads both sides, so before and after must be set; primitiveChangeLine returns for Added and
// Removed before calling this. A move from 10,20 to 30,20 gives "перемещён (X:10,Y:20) →
// (X:30,Y:20)".
std::string kindText(const PrimitiveChange &c, Kind kind)
{
    const FindingLocation &was = c.before->where;
    const FindingLocation &is = c.after->where;
    switch (kind) {
    case Kind::Moved: return "перемещён " + point(was) + " → " + point(is);
    case Kind::Resized: return "изменён размер " + size(was) + " → " + size(is);
    case Kind::Rebound: return "другие теги: " + joined(c.before->tags) + " → " + joined(c.after->tags);
    case Kind::Retyped: return "другой тип: " + typeOf(was) + " → " + typeOf(is);
    case Kind::ChangedView: return "перенесён с вида " + was.viewPath;
    case Kind::LinksChanged:
        return "другая ссылка на вид: " + orNone(c.before->attachedView) + " → " + orNone(c.after->attachedView);
    case Kind::Added:
    case Kind::Removed: break;
    }
    // Added and Removed end here with no text, as they are worded as whole lines elsewhere.
    return {};
}

// What a finding is listed under, on one line: where the run's tree shows "~"-separated
// levels, the levels joined by " / "; any other context (a shared tag, say) as it is.
std::string listedUnder(const Finding &finding)
{
    // The layout belongs to the rule, so a finding without one keeps its context unchanged. Under
    // Paths, "A~B" becomes "A / B".
    if (!finding.rule || finding.rule->layout != SectionLayout::Paths)
        return finding.context;
    std::string text;
    for (char c : finding.context) {
        if (c == '~')
            text += " / ";
        else
            text += c;
    }
    return text;
}

} // namespace

std::string primitiveChangeLine(const PrimitiveChange &change)
{
    // Added reads just the after side and Removed just the before side, so that side must be set.
    // A changed primitive is labelled by its after side, and the old values appear in the parts
    // that follow.
    if (change.has(Kind::Added))
        return "Добавлен: " + label(*change.after);
    if (change.has(Kind::Removed))
        return "Удалён: " + label(*change.before);
    std::string text = "Изменён: " + label(*change.after) + ": ";
    // Parts keep the order of change.kinds, with "; " before all but the first.
    for (std::size_t i = 0; i < change.kinds.size(); ++i)
        text += (i ? "; " : "") + kindText(change, change.kinds[i]);
    return text;
}

std::string primitiveChangeLineInView(const PrimitiveChange &change)
{
    return primitiveChangeLine(change) + " (вид " + change.view + ")";
}

std::vector<std::string> viewChangeLines(const ViewChange &change)
{
    // Added and removed win over the other flags and give a single line. A view renamed and moved
    // gives two, and one with no flag set gives none, so callers can't count on one line per
    // change.
    if (change.added)
        return {"Добавлен вид: " + change.newName};
    if (change.removed)
        return {"Удалён вид: " + change.oldName};
    std::vector<std::string> lines;
    if (change.renamed)
        lines.push_back("Переименован вид: " + change.oldName + " → " + change.newName);
    // The new name is used because a rename, if there is one, has its own line above.
    if (change.moved)
        lines.push_back("Перемещён вид: " + change.newName + " (был в " + orNone(change.oldParent) + ", теперь в "
                        + orNone(change.newParent) + ")");
    return lines;
}

// Flattening loses which ViewChange a line came from; DiffTree needs that index and so calls the
// overload for one change instead.
std::vector<std::string> viewChangeLines(const MapComparison &diff)
{
    std::vector<std::string> lines;
    for (const ViewChange &change : diff.views)
        for (std::string &line : viewChangeLines(change))
            lines.push_back(std::move(line));
    return lines;
}

std::string findingLine(const Finding &finding)
{
    std::string text = "[" + std::string(ruleId(finding.rule)) + "] " + finding.message;
    if (!finding.context.empty())
        text += " — " + listedUnder(finding);
    // A finding can involve several places, but the line names just the first; with no places the
    // bracketed part is left out.
    if (!finding.locations.empty()) {
        const FindingLocation &at = finding.locations.front();
        text += " (вид " + at.viewPath + (at.objectId.empty() ? "" : ", id " + at.objectId) + ")";
    }
    return text;
}

std::string primitiveCountsText(const ChangeCounts &counts)
{
    return "добавлено " + std::to_string(counts.added) + ", удалено " + std::to_string(counts.removed) + ", изменено "
        + std::to_string(counts.changed);
}

std::string viewCountsLine(const std::string &view, const ChangeCounts &counts)
{
    return view + ": " + primitiveCountsText(counts);
}

std::string viewsHeading(std::size_t lines) { return "Виды: изменений " + std::to_string(lines); }

std::string primitivesHeading(const ChangeCounts &total) { return "Примитивы: " + primitiveCountsText(total); }

// findingsHeading extends this text with the unchanged count, so a change in wording here shows in
// both headings.
std::string newAndFixedFindingsHeading(const ChangeCounts &total)
{
    return "Неточности: новых " + std::to_string(total.newFindings) + ", исправленных "
        + std::to_string(total.fixedFindings);
}

std::string findingsHeading(const ChangeCounts &total)
{
    return newAndFixedFindingsHeading(total) + ", без изменений " + std::to_string(total.unchangedFindings);
}

// Any state other than New is worded as fixed.
std::string findingStateHeading(FindingChange::State state)
{
    return state == FindingChange::State::New ? "Новые" : "Исправленные";
}

} // namespace mapanalyzer
