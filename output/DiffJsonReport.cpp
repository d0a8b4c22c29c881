/*
 * Streams the comparison as one JSON object, without building a tree first. writeDiffJson opens
 * the root object and hands the same writer to a helper for each part, so every begin must meet
 * its end before the next part starts. Some helpers write a key with its value, others only a
 * value or bare members, and those depend on what the caller has just opened. The file names and
 * total counts are present whatever sections are chosen; the other keys depend on the sections.
 */
#include "output/DiffJsonReport.h"

#include "analysis/MapComparison.h"
#include "output/IndentedJsonWriter.h"

namespace mapanalyzer {

namespace {

using Kind = PrimitiveChangeKind;

// The ids the JSON schema names the kinds and states by.
std::string_view changeKindId(Kind kind)
{
    // With no default case, a compiler that checks switches over enums can point out a kind added
    // later. Until it gets a case here, such a kind would come out as an empty string.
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

// Writes the object alone, without a key, so that it serves both the totals and the counts of each
// view; the caller writes the key first.
void jsonCounts(IndentedJsonWriter &json, const ChangeCounts &c)
{
    json.beginObject();
    json.member("added", static_cast<std::int64_t>(c.added));
    json.member("removed", static_cast<std::int64_t>(c.removed));
    json.member("changed", static_cast<std::int64_t>(c.changed));
    json.member("newFindings", static_cast<std::int64_t>(c.newFindings));
    json.member("fixedFindings", static_cast<std::int64_t>(c.fixedFindings));
    json.member("unchangedFindings", static_cast<std::int64_t>(c.unchangedFindings));
    json.endObject();
}

// Adds members to the object the caller has open and begins none of its own. For an unknown place
// both members are left out, so a reader of the JSON must not expect them in each location.
void jsonPlace(IndentedJsonWriter &json, SourcePlace place)
{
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
    json.key("tags");
    json.beginArray();
    for (const std::string &tag : p.tags)
        json.string(tag);
    json.endArray();
    json.member("x", at.x);
    json.member("y", at.y);
    // This tests whether a width is present, not whether it is zero: a width of 0 is still
    // written, while a missing one leaves the key out. The height works the same way.
    if (at.width)
        json.member("width", *at.width);
    if (at.height)
        json.member("height", *at.height);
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
        // Each flag is tested on its own, so one view can carry several changes: a view both
        // renamed and moved gives ["renamed", "moved"]. The names follow the order of this list.
        for (const auto &[on, name] : {std::pair{v.added, "added"}, {v.removed, "removed"}, {v.renamed, "renamed"},
                                       {v.moved, "moved"}})
            if (on)
                json.string(name);
        json.endArray();
        json.member("id", v.id);
        // An added view has no old side and a removed one no new side, so that key is absent
        // rather than null or filled with empty texts. A renamed or moved view that is neither
        // added nor removed gets both.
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
        // One primitive can have several kinds of change at once; they are written in the order
        // the comparison holds them.
        for (Kind kind : c.kinds)
            json.string(changeKindId(kind));
        json.endArray();
        // Each side is written only when the comparison holds it, and it must be tested before it
        // is dereferenced. A change with both sides shows the full state before and after, not
        // just the fields that differ.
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
    // Unlike the HTML table, this keeps unchanged findings too, told apart by their state, and
    // writes all the locations of a finding. A finding without locations gets an empty array.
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

} // namespace

void writeDiffJson(std::ostream &out, const MapComparison &diff, const std::string &oldFile,
                   const std::string &newFile, DiffSections sections)
{
    IndentedJsonWriter json(out);
    json.beginObject();
    json.member("old", oldFile);
    json.member("new", newFile);
    json.key("counts");
    jsonCounts(json, diff.total);
    if (sections.views)
        jsonViews(json, diff);
    if (sections.primitives)
        jsonPrimitives(json, diff);
    if (sections.findings)
        jsonFindings(json, diff);
    // The counts per view cover primitives and findings, so either section brings them in; with
    // the views section alone the key is left out.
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

} // namespace mapanalyzer
