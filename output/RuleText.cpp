#include "output/RuleText.h"

namespace mapanalyzer {

namespace {

constexpr RuleText kTexts[kFindingRuleCount] = {
    {"DuplicateTag", "A tag is bound to more than one primitive.",
     "Two or more primitives carry the same tag entry, so one signal drives several primitives. "
     "Tag-less primitive types are not checked.",
     "Check in the SCADA which primitive the signal belongs to and rebind or remove the others.",
     "Тег назначен нескольким примитивам."},
    {"UnboundTag", "A primitive that needs a tag has none bound.",
     "A primitive of a type that shows a signal has an empty tag entry, so it shows nothing.",
     "Bind the primitive to its signal in the SCADA, or remove it.",
     "Примитиву, которому нужен тег, тег не назначен."},
    {"StackedPrimitives", "Primitives stand on top of each other.",
     "Two or more primitives of one view share position and transformation, so only the top one can be seen "
     "or clicked.",
     "Move or remove the extra primitives in the SCADA.",
     "Примитивы лежат друг на друге."},
    {"DuplicateObjectId", "An object identifier is used more than once.",
     "Two or more primitives carry the same object identifier (id attribute), which the SCADA expects to be "
     "unique.",
     "Give every repeated identifier a fresh one: the window's FixObjID, or mapcheck --fix-ids.",
     "Идентификатор объекта повторяется."},
    {"RepairedViewReference", "A faulty view reference was removed.",
     "A primitive of the view-link type carried an Attached element; the run removes it (and its AttachedView) "
     "and, unless it only analyses, saves the map after a backup.",
     "Nothing to do after a saved run; with --dry-run or standard input run mapcheck on the file to repair it.",
     "Ошибочная ссылка на вид удалена."},
    {"UnlinkedView", "A sub-view with signal primitives is not linked from its parent view.",
     "A view holds primitives that show signals, but no primitive of its parent view links to it, so operators "
     "cannot reach it.",
     "Add a link to the sub-view on its parent view in the SCADA.",
     "Подвид с сигнальными примитивами не связан с родительским видом."},
};

} // namespace

const RuleText &ruleText(FindingRule rule) { return kTexts[static_cast<std::size_t>(rule)]; }

std::string_view toolVersion() { return MAPANALYZER_VERSION; }

} // namespace mapanalyzer
