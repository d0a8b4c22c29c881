/*
 * Finds the primitives bound to matching signals in an OpcSignalIndex. A whole match expands the
 * text to the long tag GUID and asks the index once, while a part match tests each signal name and
 * gathers the uses of those that hold the text. Both go through addUses, which drops repeated
 * uses.
 */
#include "analysis/SignalSearch.h"

#include "analysis/TagGuid.h"

#include <QString>

#include <set>
#include <tuple>

namespace mapanalyzer {

namespace {

bool holds(const std::string &signal, const QString &part)
{
    // The second test lets a text that itself contains "{...}" match a name holding the long GUID.
    return QString::fromStdString(signal).contains(part, Qt::CaseInsensitive)
        || QString::fromStdString(collapseTagGuid(signal)).contains(part, Qt::CaseInsensitive);
}

void addUses(const OpcSignalIndex &index, const std::string &signal, std::vector<SignalHit> &out)
{
    // The same primitive walked again has the same view, start tag, id, type and position.
    using Key = std::tuple<std::string_view, std::uint32_t, std::uint32_t, std::string_view, std::string, std::int32_t,
                           std::int32_t>;
    // Kept per call, so a primitive bound to two matching signals is listed under each of them.
    std::set<Key> seen;
    for (const SignalUse &use : index.uses(signal)) {
        Key key{use.view, use.place.line, use.place.column, use.objectId, use.type.toString(), use.x, use.y};
        if (seen.insert(std::move(key)).second)
            out.push_back({signal, use});
    }
}

} // namespace

std::vector<SignalHit> findSignalUses(const OpcSignalIndex &index, std::string_view text, SignalMatch match)
{
    std::vector<SignalHit> out;
    if (match == SignalMatch::Whole) {
        addUses(index, expandTagGuid(text), out);
        return out;
    }
    const QString part = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const std::string &signal : index.signalNames())
        if (holds(signal, part))
            addUses(index, signal, out);
    return out;
}

} // namespace mapanalyzer
