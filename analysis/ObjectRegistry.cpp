/*
 * Stores primitives compactly as they are registered. Texts are interned and records hold only
 * their ids; tags lie one after another in tagStore_, and each type group lists the indices of its
 * records. records_ and origins_ grow together, so one RecIndex serves for both.
 */
#include "analysis/ObjectRegistry.h"

#include "analysis/TagGuid.h"

namespace mapanalyzer {

void ObjectRegistry::reserve(std::size_t records)
{
    records_.reserve(records);
    origins_.reserve(records);
    // Counts on one tag per record; further tags merely make the store grow.
    tagStore_.reserve(records);
}

void ObjectRegistry::addObject(const NewObject &object)
{
    // groups_.size() is the index a new group gets, so groups_ and groupTypeTexts_ must be
    // extended together.
    auto [it, isNew] = groupOfType_.try_emplace(object.type, groups_.size());
    if (isNew) {
        groups_.push_back(TypeGroup{object.type, {}});
        groupTypeTexts_.push_back(texts_.intern(object.typeText));
    }
    // A type is nearly always written the same way: its group's first spelling saves a lookup.
    const TextId groupTypeText = groupTypeTexts_[it->second];
    const TextId typeText = object.typeText == texts_.text(groupTypeText) ? groupTypeText
                                                                          : texts_.intern(object.typeText);

    ObjectRecord rec;
    // Taken before the tags are appended: with 5 tags stored, an object with 2 gets tagBegin 5 and
    // tagCount 2.
    rec.tagBegin = static_cast<std::uint32_t>(tagStore_.size());
    rec.tagCount = static_cast<std::uint32_t>(object.tags.size());
    for (const std::string &tag : object.tags)
        tagStore_.push_back(tag.find(kTagGuidLong) == std::string::npos ? texts_.intern(tag)
                                                                        : texts_.intern(collapseTagGuid(tag)));
    // Objects come view by view: the view name of the previous object is usually this one's.
    if (object.vid != texts_.text(lastVid_))
        lastVid_ = texts_.intern(object.vid);
    rec.view = lastVid_;
    rec.x = object.x;
    rec.y = object.y;
    rec.id = texts_.intern(object.id);
    rec.transformation = texts_.intern(object.transformation);
    records_.push_back(rec);
    origins_.push_back(RecordOrigin{typeText, static_cast<std::uint32_t>(it->second),
                                    object.width, object.height, object.place,
                                    texts_.intern(object.attachedView)});
    groups_[it->second].records.push_back(static_cast<RecIndex>(records_.size() - 1));
}

// Returns copies, so callers can sort the lists without touching the registry's groups.
std::vector<std::vector<RecIndex>> ObjectRegistry::walkOrder() const
{
    std::vector<std::vector<RecIndex>> order;
    order.reserve(groups_.size());
    for (const TypeGroup &group : groups_)
        order.push_back(group.records);
    return order;
}

void ObjectRegistry::movePlaces(const std::function<SourcePlace(SourcePlace)> &move)
{
    for (RecordOrigin &origin : origins_)
        origin.place = move(origin.place);
}

} // namespace mapanalyzer
