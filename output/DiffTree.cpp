/*
 * Turns a comparison into a depth-first series of lines handed to the caller's callback, so no
 * tree is stored. Each chosen section emits its heading at depth 0 and then its entries, worded by
 * DiffWording and tagged with the list index they came from.
 */
#include "output/DiffTree.h"

#include "output/DiffWording.h"

#include <string_view>
#include <unordered_map>

namespace mapanalyzer {

namespace {

using Visit = std::function<void(const DiffLine &)>;

void heading(const Visit &visit, std::size_t depth, std::string text)
{
    visit({depth, std::move(text), {}});
}

void viewLines(const MapComparison &diff, const Visit &visit)
{
    // The heading states the number of lines, so they are built once to count and again to emit. A
    // view both renamed and moved counts as 2, and its two lines carry the same index.
    std::size_t lines = 0;
    for (const ViewChange &change : diff.views)
        lines += viewChangeLines(change).size();
    heading(visit, 0, viewsHeading(lines));
    for (std::size_t i = 0; i < diff.views.size(); ++i)
        for (std::string &line : viewChangeLines(diff.views[i]))
            visit({1, std::move(line), {DiffRow::Kind::ViewChange, i}});
}

void primitiveLines(const MapComparison &diff, const Visit &visit)
{
    heading(visit, 0, primitivesHeading(diff.total));
    std::unordered_map<std::string_view, std::size_t> countsOf;
    for (std::size_t i = 0; i < diff.perView.size(); ++i)
        countsOf.emplace(diff.perView[i].view, i);
    const std::string *view = nullptr;
    for (std::size_t i = 0; i < diff.primitives.size(); ++i) {
        const PrimitiveChange &change = diff.primitives[i];
        // A counts line opens each run of primitives with the same view, so the list must be
        // grouped by view: one that came back later would get a second counts line. The at() below
        // throws if perView has no entry for the view.
        if (!view || *view != change.view) {
            view = &change.view;
            const std::size_t counts = countsOf.at(change.view);
            visit({1, viewCountsLine(change.view, diff.perView[counts].counts), {DiffRow::Kind::ViewCounts, counts}});
        }
        visit({2, primitiveChangeLine(change), {DiffRow::Kind::Primitive, i}});
    }
}

void findingLines(const MapComparison &diff, const Visit &visit)
{
    heading(visit, 0, findingsHeading(diff.total));
    for (const auto state : {FindingChange::State::New, FindingChange::State::Fixed}) {
        // The totals decide whether a state is shown, so they must agree with the list: a zero
        // here drops the state's findings too.
        if ((state == FindingChange::State::New ? diff.total.newFindings : diff.total.fixedFindings) == 0)
            continue;
        heading(visit, 1, findingStateHeading(state));
        for (std::size_t i = 0; i < diff.findings.size(); ++i)
            if (diff.findings[i].state == state)
                visit({2, findingLine(diff.findings[i].finding), {DiffRow::Kind::Finding, i}});
    }
}

} // namespace

void forEachDiffLine(const MapComparison &diff, DiffSections sections, const Visit &visit)
{
    if (sections.views)
        viewLines(diff, visit);
    if (sections.primitives)
        primitiveLines(diff, visit);
    if (sections.findings)
        findingLines(diff, visit);
}

} // namespace mapanalyzer
