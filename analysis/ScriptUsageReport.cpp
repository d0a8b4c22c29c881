/*
 * Picks script names out of a map's lines: collect() looks for each kind's keyword, scriptName()
 * cuts out the name, and one SortedNames per kind orders the names and drops repeats. The result
 * keeps the order of kKinds.
 */
#include "analysis/ScriptUsageReport.h"

#include "map/LocaleCollator.h"

#include <algorithm>
#include <array>

namespace mapanalyzer {
namespace {

// A sorted name list that keeps the first form of names equal but for letter case.
class SortedNames {
public:
    explicit SortedNames(const LocaleCollator &collator) : collator_(collator) {}

    void add(const QString &name)
    {
        CollationKey key = collator_.sortKey(name);
        // Finds the first entry not below the key, which is both the insertion point and the only
        // place where an equal key can stand.
        auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry &e, const CollationKey &k) { return e.key.compare(k) < 0; });
        if (it != entries_.end() && it->key.compare(key) == 0)
            return;
        entries_.insert(it, Entry{std::move(key), name});
    }
    bool empty() const { return entries_.empty(); }
    template <class F> void forEach(F &&f) const
    {
        for (const Entry &e : entries_)
            f(e.name);
    }

private:
    struct Entry {
        CollationKey key;
        QString name;
    };
    const LocaleCollator &collator_;
    std::vector<Entry> entries_;
};

struct ScriptKind {
    const char *keyword;
    const char *caption;
};
// The order matters: ScriptUsage::shown() reads lists 0 and 1 as the LUA ones.
constexpr std::array<ScriptKind, 3> kKinds{{
    {"LVM_ObjectName", "LUA-объекты"},
    {"LVM_OnDataChanged", "LUA-функции"},
    {"OnDataChanged_TextFunc", "TEXT-функции"},
}};

// Filled by index, so a new kind must be added here as well.
constexpr std::array<std::string_view, 3> kKeywords{kKinds[0].keyword, kKinds[1].keyword, kKinds[2].keyword};

} // namespace

std::span<const std::string_view> ScriptUsageReport::keywords() { return kKeywords; }

QString ScriptUsageReport::scriptName(const QString &line)
{
    const qsizetype open = line.indexOf(QLatin1Char('>'));
    if (open < 0)
        return {};
    // For "<K>run</K>" open is 2 and close is 6, so three characters from index 3 give "run".
    // Without a closing "<" the rest of the line is taken.
    const qsizetype close = line.indexOf(QLatin1Char('<'), open + 1);
    return close < 0 ? line.mid(open + 1) : line.mid(open + 1, close - open - 1);
}

ScriptUsage ScriptUsageReport::collect(const std::vector<QString> &lines) const
{
    std::vector<SortedNames> lists(kKinds.size(), SortedNames(collator_));
    for (const QString &line : lines) {
        // The kinds don't exclude each other: a line with two keywords puts its name into both
        // lists.
        for (std::size_t k = 0; k < kKinds.size(); ++k) {
            if (!line.contains(QLatin1String(kKinds[k].keyword)))
                continue;
            const QString name = scriptName(line);
            if (!name.isEmpty())
                lists[k].add(name);
        }
    }
    ScriptUsage usage;
    // Kinds without names still get a list, so shown() can index the first two.
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
        ScriptUsage::List list{kKinds[k].caption, {}};
        lists[k].forEach([&](const QString &name) { list.names.push_back(name); });
        usage.lists.push_back(std::move(list));
    }
    return usage;
}

} // namespace mapanalyzer
