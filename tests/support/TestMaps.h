#pragma once
// Small maps and registries for the engine tests, and the report tree as text lines.
#include "session/AnalysisSession.h"
#include "analysis/ObjectRegistry.h"
#include "analysis/ReportTree.h"
#include "map/Guid.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer::test {

// Type keys as a map writes them.
inline constexpr const char *kIntercom = "E3B35173-FB62-40A4-913F-03B2F7A2FA97";  // ПГУ
inline constexpr const char *kDoor = "9E8AE376-3FB7-489B-B82C-3CCF659BD11C";      // Дверь
inline constexpr const char *kFire = "CDC5BEF0-4D6C-44B7-ACA7-092398F236C9";      // Дискр2.(Пожар)
inline constexpr const char *kLamp = "FCA6085C-CBF0-4837-8790-578F07D23206";      // Упр1.(Лампа)
inline constexpr const char *kStatus = "8476BA1F-5503-4C29-B1F8-2CDBC336F356";    // Статус
inline constexpr const char *kVideo = "A3CAF0C4-3F92-455B-894B-0574D6F41F13";     // Видео ITV
inline constexpr const char *kWeb = "37D7B6B2-E834-4D7F-AEB7-D330EE8B25D9";       // WEB (tag-less)
inline constexpr const char *kButton = "02DE0A10-E711-45A1-9581-A25E2529CD71";    // Кнопка (Может быть без Тегов)
inline constexpr const char *kSubtyped = "816730F1-500D-4005-99ED-137C51B56726";
inline constexpr const char *kAttachedKind = "835B4201-A874-4E62-811C-370F9E4D93CF"; // no catalogue name
inline constexpr const char *kUnknown = "11111111-2222-3333-4444-555555555555";    // no catalogue row

Guid typeGuid(std::string_view key);

// One primitive of a small map. Without an id the object gets a fresh unique one, so that
// only the tests about identifiers see duplicates.
struct Obj {
    std::string type = kDoor;
    std::string subtype;         // no subtype attribute when empty
    std::string tag;             // the Tag text; no Tag element when empty
    int x = 0;                   // no Origin element when x and y are both 0
    int y = 0;
    std::optional<std::string> id;
    std::string extra;           // more markup inside the Object element
};
std::string object(const Obj &o);
std::string view(std::string_view title, std::string_view id, std::string_view body);
// A Configuration whose root view is titled `rootTitle` and holds `body`.
std::string mapXml(std::string_view body, std::string_view rootTitle = "Root", std::string_view rootId = "R");
// A map body with findings of most rules on by default: a shared tag, unbound tags, stacked
// primitives, a repeated object id and an unlinked view ("Pump", id "p1").
std::string everyRuleBody();

// One record for a registry built by hand; an absent id becomes a unique one.
struct Rec {
    std::string type = kDoor;
    std::vector<std::string> tags;
    std::string vid = "V1";
    int x = 0;
    int y = 0;
    std::optional<std::string> id;
    std::string transformation;
};
void addRecords(ObjectRegistry &registry, const std::vector<Rec> &recs);
// The Vid of every record of the registry's first group, in list order.
std::vector<std::string> viewsOfGroup(const ObjectRegistry &registry, std::size_t group = 0);
// The Vid of each of `recs`, in their order.
std::vector<std::string> viewsOf(const ObjectRegistry &registry, const std::vector<RecIndex> &recs);

// Every node of the tree, two blanks per level, as mapcheck prints it.
std::vector<std::string> treeLines(const ReportTree &tree);
// The nodes below `node` (not the node itself), two blanks per level starting at 0.
std::vector<std::string> subtreeLines(const ReportTree &tree, ReportTree::NodeId node);
// The first node in tree order whose text is `text`; kNone when there is none.
ReportTree::NodeId findNode(const ReportTree &tree, std::string_view text);
// The subtree below the first node with text `text`; a missing node gives {"<no node TEXT>"}.
std::vector<std::string> linesBelow(const ReportTree &tree, std::string_view text);

// A parameterised test's name made of a case description: letters and digits kept, the rest "_".
std::string caseName(std::string_view description);

// Writes `bytes` to `name` inside `dir` and gives the file's path.
std::string writeFile(const QTemporaryDir &dir, const std::string &name, std::string_view bytes);
// The file's bytes; empty when it cannot be read.
QByteArray readAll(const std::string &path);

// A whole run of one session on a map text written to a fresh temporary folder; the clean-up
// writes its backups there too.
struct RunOutput {
    RunResult result;
    std::vector<std::string> lines;     // treeLines of the result
    std::vector<std::string> log;       // the log lines this run appended
};
// Runs the map as written to a file of its own, checking `rules`.
RunOutput runMap(std::string_view mapText, const RuleSet &rules = defaultRules(),
                 const RuleRegistry &registry = RuleRegistry::builtIn());

} // namespace mapanalyzer::test
