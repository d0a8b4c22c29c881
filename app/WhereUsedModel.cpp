/*
 * Holds the hits of a tag search and serves them as a flat, read-only table, a row for each pair
 * of tag and primitive. The hits are replaced only as a whole, through setHits, and everything
 * else is worked out from them on request. A row number is therefore an index into hits_, and
 * holds only until the next setHits.
 */
#include "WhereUsedModel.h"

#include "analysis/TagGuid.h"

#include <set>
#include <string_view>
#include <tuple>

namespace mapanalyzer {

using mapanalyzer::FindingLocation;
using mapanalyzer::SignalHit;

WhereUsedModel::WhereUsedModel(QObject *parent) : QAbstractTableModel(parent) {}

// The swap must stay between the two reset calls, so that attached views drop their old indexes
// and read the row count anew.
void WhereUsedModel::setHits(std::vector<SignalHit> hits)
{
    beginResetModel();
    hits_ = std::move(hits);
    endResetModel();
}

int WhereUsedModel::primitiveCount() const
{
    // A primitive is one start tag of the map; without places, its view, id, type and position.
    using Key = std::tuple<std::string_view, std::uint32_t, std::uint32_t, std::string_view, std::int32_t, std::int32_t>;
    // The tag is left out of the key, so a primitive bound to two found tags has two rows but
    // counts once. The views in the key point into hits_, which does not change here; the type's
    // text is made on the fly, so the set keeps its own copy.
    std::set<std::pair<Key, std::string>> seen;
    for (const SignalHit &hit : hits_)
        seen.insert({Key{hit.use.view, hit.use.place.line, hit.use.place.column, hit.use.objectId, hit.use.x, hit.use.y},
                     hit.use.type.toString()});
    return static_cast<int>(seen.size());
}

FindingLocation WhereUsedModel::location(int row) const
{
    // at() throws on a row out of range, a negative one included, as the cast makes it huge.
    const SignalHit &hit = hits_.at(static_cast<std::size_t>(row));
    FindingLocation at;
    at.viewPath = hit.use.view;
    at.objectId = hit.use.objectId;
    at.typeGuid = hit.use.type.toString();
    at.typeName = hit.use.typeName;
    at.tag = mapanalyzer::collapseTagGuid(hit.signal);
    at.x = hit.use.x;
    at.y = hit.use.y;
    at.place = hit.use.place;
    return at;
}

int WhereUsedModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(hits_.size());
}

int WhereUsedModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WhereUsedModel::data(const QModelIndex &index, int role) const
{
    // The tooltip repeats the cell's text, so a cut-off value can be read in full.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const SignalHit &hit = hits_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case Tag: return QString::fromStdString(mapanalyzer::collapseTagGuid(hit.signal));
    case View: return QString::fromStdString(hit.use.view);
    case Type:
        return hit.use.typeName.empty() ? QString::fromStdString(hit.use.type.toString())
                                        : QString::fromStdString(hit.use.typeName);
    case ObjectId: return QString::fromStdString(hit.use.objectId);
    case X: return hit.use.x;
    case Y: return hit.use.y;
    // An unknown place gives an empty cell rather than a line number.
    case Line: return hit.use.place.known() ? QVariant(hit.use.place.line) : QVariant(QString());
    }
    return {};
}

QVariant WhereUsedModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles must follow the order of the Column enum, which indexes them.
    static const char *const kTitles[ColumnCount] = {"Тег", "Вид", "Тип", "ObjectID", "X", "Y", "Строка"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(kTitles[section]) : QVariant();
}

} // namespace mapanalyzer
