#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// A sub-view with signal primitives that operators cannot reach from its parent.
inline constexpr Rule kUnlinkedViewRule{
    .id = "unlinked-view",
    .level = FindingLevel::Warning,
    .title = "Отстутвие связей между Видами - ",
    .advice = kFixInScadaAdvice,
    .countsForExit = true,
    .onByDefault = true,
    .layout = SectionLayout::Lines,
    .text = {
        .name = "UnlinkedView",
        .shortDescription = "A sub-view with signal primitives is not linked from its parent view.",
        .fullDescription = "A view holds primitives that show signals, but no primitive of its parent view links to it, so operators "
            "cannot reach it.",
        .help = "Add a link to the sub-view on its parent view in the SCADA.",
        .russianTitle = "Подвид с сигнальными примитивами не связан с родительским видом.",
    },
    .progressAfter = 0.9,
    .detect = [](const RuleInput &in, std::vector<Finding> &out) { in.report.unlinkedViews(out); },
};

} // namespace mapanalyzer
