/*
 * Turns "~"-separated paths into nested tree nodes, one segment at a time, each found or created
 * node becoming the parent of the next. A lookup tries the cache of collation keys first, then an
 * index of the parent's children by exact text. An exact hit is promoted to the cache, while a
 * newly created node enters only the index. One builder serves all paths of a call, so what
 * earlier paths found decides what later ones reuse.
 */
#include "analysis/TreePathBuilder.h"

#include "map/LocaleCollator.h"

#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace mapanalyzer {
namespace {

using NodeId = ReportTree::NodeId;

// The text is the tree's own: its texts stay where they are while the tree grows.
struct ExactKey {
    NodeId parent;
    std::string_view text;
    bool operator==(const ExactKey &) const = default;
};
struct ExactKeyHash {
    std::size_t operator()(const ExactKey &k) const noexcept
    {
        return std::hash<std::string_view>{}(k.text) * 31 + k.parent;
    }
};

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

struct CacheKey {
    NodeId parent;
    CollationKey key;
};
struct CacheKeyLess {
    bool operator()(const CacheKey &a, const CacheKey &b) const
    {
        if (a.parent != b.parent)
            return a.parent < b.parent;
        return a.key.compare(b.key) < 0;
    }
};

class PathBuilder {
public:
    PathBuilder(ReportTree &tree, const LocaleCollator &collator) : tree_(tree), collator_(collator) {}

    NodeId AddPathNode(NodeId parent, std::string_view path)
    {
        // An empty path gives `parent` itself. A trailing separator adds nothing, so "A~" ends at
        // A, but "A~~B" has a node with empty text between A and B.
        while (!path.empty()) {
            const std::size_t sep = path.find('~');
            const std::string_view segment = path.substr(0, sep);
            path = sep == std::string_view::npos ? std::string_view() : path.substr(sep + 1);
            NodeId node = FindChildNode(parent, segment);
            if (node == ReportTree::kNone) {
                node = tree_.appendChild(parent, segment);
                noteChild(parent, node);
            }
            parent = node;
        }
        return parent;
    }

private:
    NodeId FindChildNode(NodeId parent, std::string_view segment)
    {
        CacheKey key{parent, keyOf(segment)};
        if (auto it = cache_.find(key); it != cache_.end())
            return it->second;
        const NodeId found = firstChildWithText(parent, segment);
        // Only a found node is cached, which makes the order of paths matter. With no such nodes
        // at first, "Pump", "pump", "Pump", "pump" creates two nodes; the third path finds the
        // first node by exact text and caches it, so the fourth reuses that one.
        if (found != ReportTree::kNone)
            cache_.emplace(std::move(key), found);
        return found;
    }

    // The same text recurs under many parents (a view's name under each section): its key is
    // made once.
    const CollationKey &keyOf(std::string_view segment)
    {
        // The transparent hash allows a lookup by view, so a string is built only for a segment
        // not seen before.
        auto it = keys_.find(segment);
        if (it == keys_.end())
            it = keys_.try_emplace(std::string(segment),
                                   collator_.sortKey(QString::fromUtf8(segment.data(),
                                                                       static_cast<qsizetype>(segment.size()))))
                     .first;
        return it->second;
    }

    // The first child of `parent` whose text equals `segment` exactly.
    NodeId firstChildWithText(NodeId parent, std::string_view segment)
    {
        // The insert succeeds once per parent, so its children are walked once and later ones
        // arrive through noteChild. Among siblings with equal text try_emplace keeps the first.
        if (indexed_.insert(parent).second)
            for (NodeId c = tree_.firstChild(parent); c != ReportTree::kNone; c = tree_.nextSibling(c))
                exact_.try_emplace(ExactKey{parent, tree_.text(c)}, c);
        const auto it = exact_.find(ExactKey{parent, segment});
        return it == exact_.end() ? ReportTree::kNone : it->second;
    }

    void noteChild(NodeId parent, NodeId child)
    {
        if (indexed_.count(parent))
            exact_.try_emplace(ExactKey{parent, tree_.text(child)}, child);
    }

    // Both references must outlive the builder, and nodes that other code adds under an already
    // indexed parent would not be found.
    ReportTree &tree_;
    const LocaleCollator &collator_;
    std::map<CacheKey, NodeId, CacheKeyLess> cache_;
    std::unordered_map<ExactKey, NodeId, ExactKeyHash> exact_;
    std::unordered_set<NodeId> indexed_;
    std::unordered_map<std::string, CollationKey, TextHash, std::equal_to<>> keys_;
};

} // namespace

std::vector<ReportTree::NodeId> addPathsToTree(ReportTree &tree, const std::vector<std::string> &paths,
                                               ReportTree::NodeId parent, const LocaleCollator &collator)
{
    PathBuilder builder(tree, collator);
    std::vector<ReportTree::NodeId> leaves;
    leaves.reserve(paths.size());
    for (const std::string &path : paths)
        leaves.push_back(builder.AddPathNode(parent, path));
    return leaves;
}

} // namespace mapanalyzer
