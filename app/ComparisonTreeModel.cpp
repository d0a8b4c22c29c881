/*
 * Builds the whole tree once, in the constructor, as a flat vector of nodes that refer to each
 * other by position, and answers the view's queries from it. Each row keeps its finished text and
 * an item pointing back into the comparison's lists. A model index carries the node's position as
 * its internal id, so data, parent and itemAt reach the node by direct lookup. Nothing alters the
 * nodes after construction, which is why no change signals are sent and why old indexes keep their
 * meaning.
 */
#include "ComparisonTreeModel.h"

#include <map>
#include <string>
#include <utility>

namespace mapanalyzer {

namespace {

QString text(std::string_view s)
{
    return QString::fromUtf8(s);
}

QString point(const FindingLocation &at)
{
    return QStringLiteral("(%1, %2)").arg(at.x).arg(at.y);
}

QString size(const FindingLocation &at)
{
    // An absent side is shown as 0, so a width of 40 with no height reads "40×0".
    return QStringLiteral("%1×%2").arg(at.width.value_or(0)).arg(at.height.value_or(0));
}

QString joined(const std::vector<std::string> &items)
{
    QStringList out;
    for (const std::string &item : items)
        out << text(item);
    return out.isEmpty() ? QStringLiteral("нет") : out.join(QStringLiteral(", "));
}

QString orNone(const std::string &s)
{
    return s.empty() ? QStringLiteral("нет") : text(s);
}

// Type, id and first tag: enough to find the primitive on its view.
QString label(const PrimitiveState &state)
{
    const FindingLocation &at = state.where;
    // A type without a name is shown by its GUID, so the label never begins with an empty type
    // when either is known.
    QString label = text(at.typeName.empty() ? at.typeGuid : at.typeName);
    if (!at.objectId.empty())
        label += QStringLiteral(", id ") + text(at.objectId);
    if (!at.tag.empty())
        label += QStringLiteral(", тег ") + text(at.tag);
    return label;
}

QString kindText(const PrimitiveChange &c, PrimitiveChangeKind kind)
{
    // Both states are dereferenced before the switch, so this may be called only for a primitive
    // present in both maps. primitiveText keeps to that by returning early for added and removed
    // ones.
    const FindingLocation &was = c.before->where;
    const FindingLocation &is = c.after->where;
    switch (kind) {
    case PrimitiveChangeKind::Moved: return QStringLiteral("перемещён ") + point(was) + QStringLiteral(" → ") + point(is);
    case PrimitiveChangeKind::Resized: return QStringLiteral("изменён размер ") + size(was) + QStringLiteral(" → ") + size(is);
    case PrimitiveChangeKind::Rebound:
        return QStringLiteral("другие теги: ") + joined(c.before->tags) + QStringLiteral(" → ") + joined(c.after->tags);
    case PrimitiveChangeKind::Retyped:
        return QStringLiteral("другой тип: ") + text(was.typeName.empty() ? was.typeGuid : was.typeName)
            + QStringLiteral(" → ") + text(is.typeName.empty() ? is.typeGuid : is.typeName);
    case PrimitiveChangeKind::ChangedView: return QStringLiteral("перенесён с вида ") + text(was.viewPath);
    case PrimitiveChangeKind::LinksChanged:
        return QStringLiteral("другая ссылка на вид: ") + orNone(c.before->attachedView) + QStringLiteral(" → ")
            + orNone(c.after->attachedView);
    case PrimitiveChangeKind::Added:
    case PrimitiveChangeKind::Removed: break;
    }
    return {};
}

QString primitiveText(const PrimitiveChange &c)
{
    if (c.has(PrimitiveChangeKind::Added))
        return QStringLiteral("Добавлен: ") + label(*c.after);
    if (c.has(PrimitiveChangeKind::Removed))
        return QStringLiteral("Удалён: ") + label(*c.before);
    QStringList kinds;
    // One primitive may carry several kinds; they share one row, joined by semicolons in the order
    // the comparison lists them.
    for (PrimitiveChangeKind kind : c.kinds)
        kinds << kindText(c, kind);
    return QStringLiteral("Изменён: ") + label(*c.after) + QStringLiteral(": ") + kinds.join(QStringLiteral("; "));
}

QString viewChangeText(const ViewChange &v)
{
    // An added or removed view has just one side to tell of, so its names and parents are not
    // compared.
    if (v.added)
        return QStringLiteral("Вид добавлен");
    if (v.removed)
        return QStringLiteral("Вид удалён");
    QStringList parts;
    if (v.renamed)
        parts << QStringLiteral("переименован: ") + text(v.oldName) + QStringLiteral(" → ") + text(v.newName);
    if (v.moved)
        parts << QStringLiteral("перемещён: был в ") + orNone(v.oldParent) + QStringLiteral(", теперь в ")
                     + orNone(v.newParent);
    return QStringLiteral("Вид ") + parts.join(QStringLiteral("; "));
}

QString countsText(const ChangeCounts &c)
{
    QString out = QStringLiteral("добавлено %1, удалено %2, изменено %3").arg(c.added).arg(c.removed).arg(c.changed);
    // The part about findings is left out when both numbers are zero, which keeps the rows of most
    // plain edits short.
    if (c.newFindings || c.fixedFindings)
        out += QStringLiteral("; неточностей новых %1, исправленных %2").arg(c.newFindings).arg(c.fixedFindings);
    return out;
}

// The report's line, what it is listed under (levels of a nested listing joined by " / ") and
// the primitive's id, so that two findings of one rule tell apart.
QString findingText(const Finding &f)
{
    QString out = text(f.message);
    if (!f.context.empty())
        out += QStringLiteral(" — ") + text(f.context).replace(QLatin1Char('~'), QStringLiteral(" / "));
    // The first location alone supplies the id; a finding with no locations, or whose first has no
    // id, ends without the brackets.
    if (!f.locations.empty() && !f.locations.front().objectId.empty())
        out += QStringLiteral(" (id ") + text(f.locations.front().objectId) + QLatin1Char(')');
    return out;
}

} // namespace

ComparisonTreeModel::ComparisonTreeModel(std::shared_ptr<const MapComparison> comparison, QObject *parent)
    : QAbstractItemModel(parent), comparison_(std::move(comparison))
{
    // The root must exist before the first add, which looks up its parent node. It takes position
    // 0, the same as kRoot, and its own parent field is 0 too.
    nodes_.emplace_back();
    addFindings(FindingChange::State::New, QStringLiteral("Новые неточности"));
    addFindings(FindingChange::State::Fixed, QStringLiteral("Исправленные неточности"));
    addViews();
}

// Appends a node and returns its position. Positions are used instead of pointers or references
// because push_back may move the whole vector; for the same reason the parent is looked up again
// after it. The row is the parent's child count before the insertion: the third child gets row 2.
std::size_t ComparisonTreeModel::add(std::size_t parent, QString text, Item item)
{
    Node node;
    node.text = std::move(text);
    node.item = item;
    node.parent = parent;
    node.row = static_cast<int>(nodes_[parent].children.size());
    nodes_.push_back(std::move(node));
    nodes_[parent].children.push_back(nodes_.size() - 1);
    return nodes_.size() - 1;
}

void ComparisonTreeModel::addFindings(FindingChange::State state, const QString &heading)
{
    const std::size_t count = state == FindingChange::State::New ? comparison_->total.newFindings
                                                                 : comparison_->total.fixedFindings;
    // The heading is added even when the count is 0, so both finding groups are present in every
    // comparison. Its empty item makes it a Heading.
    const std::size_t top = add(kRoot, QStringLiteral("%1: %2").arg(heading).arg(count), {});
    for (std::size_t i = 0; i < comparison_->findings.size(); ++i)
        if (comparison_->findings[i].state == state)
            add(top, findingText(comparison_->findings[i].finding), {Item::Kind::Finding, i});
}

void ComparisonTreeModel::addViews()
{
    // One row per view with anything to show: counted primitives first, in their order, then
    // views changed only themselves.
    std::map<std::string, std::size_t> rowOf;
    // Finds or creates the top-level row of a view. The name is the key, and counts and item
    // matter only on the first call for it; later calls just return the existing row.
    const auto viewRow = [&](const std::string &name, const QString &counts, Item item) {
        auto [at, fresh] = rowOf.try_emplace(name, 0);
        if (fresh)
            at->second = add(kRoot, text(name) + counts, item);
        return at->second;
    };
    // This loop must run before the two below: a view first met there would get a row without
    // counts and with a plain Heading item.
    for (std::size_t i = 0; i < comparison_->perView.size(); ++i) {
        const ViewCounts &v = comparison_->perView[i];
        viewRow(v.view, QStringLiteral(" — ") + countsText(v.counts), {Item::Kind::View, i});
    }
    for (std::size_t i = 0; i < comparison_->views.size(); ++i) {
        const ViewChange &v = comparison_->views[i];
        // A removed view may have no new name, so its row is then found under the old one.
        const std::string &name = v.newName.empty() ? v.oldName : v.newName;
        add(viewRow(name, QString(), {}), viewChangeText(v), {Item::Kind::ViewChange, i});
    }
    for (std::size_t i = 0; i < comparison_->primitives.size(); ++i) {
        const PrimitiveChange &c = comparison_->primitives[i];
        add(viewRow(c.view, QString(), {}), primitiveText(c), {Item::Kind::Primitive, i});
    }
}

std::size_t ComparisonTreeModel::nodeOf(const QModelIndex &index) const
{
    // An invalid index stands for the invisible root, as Qt's models expect, so top-level queries
    // need no special case.
    return index.isValid() ? static_cast<std::size_t>(index.internalId()) : kRoot;
}

ComparisonTreeModel::Item ComparisonTreeModel::itemAt(const QModelIndex &index) const
{
    return nodes_[nodeOf(index)].item;
}

const PrimitiveChange *ComparisonTreeModel::primitiveAt(const QModelIndex &index) const
{
    const Item item = itemAt(index);
    // The pointer leads into the shared comparison and stays good while that object lives, not
    // merely while the index does.
    return item.kind == Item::Kind::Primitive ? &comparison_->primitives[item.index] : nullptr;
}

QModelIndex ComparisonTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node &node = nodes_[nodeOf(parent)];
    if (column != 0 || row < 0 || static_cast<std::size_t>(row) >= node.children.size())
        return {};
    // The internal id is the child's position in nodes_, not its row; nodeOf relies on this to get
    // back to the node.
    return createIndex(row, 0, static_cast<quintptr>(node.children[static_cast<std::size_t>(row)]));
}

QModelIndex ComparisonTreeModel::parent(const QModelIndex &child) const
{
    const std::size_t up = nodes_[nodeOf(child)].parent;
    // Top-level rows report an invalid parent because the root has no index of its own. For an
    // invalid child nodeOf gave the root, whose parent field is also kRoot, so the lookup before
    // this test stays in range.
    if (!child.isValid() || up == kRoot)
        return {};
    return createIndex(nodes_[up].row, 0, static_cast<quintptr>(up));
}

int ComparisonTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(nodes_[nodeOf(parent)].children.size());
}

int ComparisonTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ComparisonTreeModel::data(const QModelIndex &index, int role) const
{
    // The tooltip repeats the row's text, so a line cut off by a narrow window can still be read
    // in full.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return nodes_[nodeOf(index)].text;
}

} // namespace mapanalyzer
