/*
 * Runs the rules' detectors over one walk's records and turns records and views into the locations
 * that findings carry. The constructor works out each registry group's name and whether its tags
 * are searched. analyse() then builds the searches, hands itself to the detectors as their input,
 * and sums up what they found. The searches have to be built before a detector runs, and the
 * totals have to be complete before the flags are derived from them.
 */
#include "analysis/FindingsReport.h"

#include "analysis/PrimCatalogue.h"
#include "analysis/PrimitiveLocation.h"

namespace mapanalyzer {
namespace {

std::vector<std::string> groupNamesOf(const ObjectRegistry &registry)
{
    std::vector<std::string> names;
    for (const TypeGroup &group : registry.groups())
        names.push_back(primitiveName(group.type));
    return names;
}

// Whether a group's tags name signals, as the tag searches read them: a named type that is not
// tag-less.
std::vector<bool> tagSearchedGroups(const ObjectRegistry &registry, const std::vector<std::string> &names)
{
    std::vector<bool> searched;
    // The names run parallel to registry.groups(), so one index serves both.
    for (std::size_t g = 0; g < names.size(); ++g)
        searched.push_back(!names[g].empty() && !isTaglessType(registry.groups()[g].type));
    return searched;
}

// Only named types are looked for on a spot.
std::vector<bool> namedGroups(const std::vector<std::string> &names)
{
    std::vector<bool> named;
    for (const std::string &name : names)
        named.push_back(!name.empty());
    return named;
}

} // namespace

// Members are initialised in the order the class declares them: groupNames_ has to stand before
// searchesTags_ and search_, which are computed from it.
FindingsReport::FindingsReport(const ObjectRegistry &registry, const RecordOrder &order, const ViewList &views)
    : registry_(registry), order_(order), views_(views), groupNames_(groupNamesOf(registry)),
      searchesTags_(tagSearchedGroups(registry, groupNames_)), locationTexts_(registry),
      search_(registry, order, searchesTags_, namedGroups(groupNames_))
{
}

FindingsReport::~FindingsReport() = default;

FindingLocation FindingsReport::primitive(RecIndex i, TextId tag) const
{
    return primitiveLocation(registry_, i, tag, groupName(registry_.origin(i).group), locationTexts_);
}

FindingLocation FindingsReport::primitive(RecIndex i) const
{
    const auto tags = registry_.tags(registry_.rec(i));
    // A record without tag entries takes the empty text, as front() needs at least one entry.
    return primitive(i, tags.empty() ? TextPool::kEmpty : tags.front());
}

FindingLocation FindingsReport::view(ViewList::Index v) const
{
    const ViewRecord &container = views_.at(v);
    FindingLocation at;
    at.kind = FindingLocation::Kind::View;
    at.viewPath = container.fullName;
    at.objectId = container.id;
    at.place = container.place;
    return at;
}

FindingsReport::Outcome FindingsReport::analyse(std::span<const RecIndex> repaired, bool repairsWritten,
                                                StepMonitor *monitor, const RuleRegistry &registry, const RuleSet &rules)
{
    // Stands in when the caller gives no monitor, so the steps below need no null test.
    StepMonitor silent;
    StepMonitor &progress = monitor ? *monitor : silent;
    Outcome out;
    search_.build();
    progress.advance(0.2);
    const RuleInput input{*this, repaired, repairsWritten};
    for (const Rule *rule : registry) {
        if (rules.contains(rule))
            rule->detect(input, out.findings);
        // Advances for rules outside the set too, so the progress adds up to the same amount
        // whichever rules run.
        if (rule->progressAfter > 0)
            progress.advance(rule->progressAfter);
    }

    for (const Finding &f : out.findings)
        out.totals.add(f.rule);
    for (const Rule *rule : registry) {
        if (rule->countsUnboundTags)
            out.unbound += out.totals[rule];
        if (rule->offersObjectIdFix && out.totals[rule] > 0)
            out.fixObjIdEnabled = true;
    }
    return out;
}

} // namespace mapanalyzer
