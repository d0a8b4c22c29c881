#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// A sub-view with signal primitives that operators cannot reach from its parent.
inline constexpr Rule kUnlinkedViewRule{
    FindingRule::UnlinkedView,
    "unlinked-view",
    FindingLevel::Warning,
    "Отстутвие связей между Видами - ",
    kFixInScadaAdvice,
    true,
    true,
    SectionLayout::Lines,
    {"UnlinkedView", "A sub-view with signal primitives is not linked from its parent view.",
     "A view holds primitives that show signals, but no primitive of its parent view links to it, so operators "
     "cannot reach it.",
     "Add a link to the sub-view on its parent view in the SCADA.",
     "Подвид с сигнальными примитивами не связан с родительским видом."},
    0.9,
    [](const RuleInput &in, std::vector<Finding> &out) { in.report.unlinkedViews(out); },
};

} // namespace mapanalyzer
