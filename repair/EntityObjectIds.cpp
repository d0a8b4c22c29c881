/*
 * Reads a map's XML through one event handler, first to learn about the root and whether objects
 * come from entities, later to find entity objects whose id is still repeated or empty. An element
 * counts as an entity's when the code unit at its offset is not "<". The precheck keeps no
 * objects, while repeatedEntityObjectIds collects them and compares ids after the reading, as a
 * later object can put an earlier one on the list.
 */
#include "repair/EntityObjectIds.h"

#include "map/CodeUnits.h"
#include "map/LocaleCollator.h"
#include "map/TextPlaceCounter.h"
#include "map/XmlEncoding.h"

#include <cstring>
#include <map>
#include <set>
#include <tuple>

namespace mapanalyzer {
namespace {

// One Object element as the reader sees it.
struct ReadObject {
    QString id;
    // Tells an absent id attribute from an empty one, since both leave `id` empty.
    bool missing = true;
    bool fromEntity = false;
    int line = 0;
};

// Tells the root and the Object elements of one reading; an element from an entity's text has
// the reference's offset, where no "<" stands.
class ObjectReader : public XmlEvents {
public:
    ObjectReader(QByteArrayView bytes, const std::string &encoding, bool keepObjects)
        : units_(bytes, encoding), places_(bytes, encoding), keepObjects_(keepObjects)
    {
    }

    void startElement(const char *name, const char **attributes, const XmlCursor &cursor) override
    {
        const qsizetype at = cursor.offset();
        const bool ownTag = units_.at(at) == u'<';
        if (!rootSeen_) {
            rootSeen_ = true;
            precheck.rootName = name;
            if (ownTag)
                precheck.rootPlace = places_.at(at);
        }
        if (std::strcmp(name, "Object") != 0)
            return;
        // Set before the early return, since the precheck needs this flag though it keeps no
        // objects.
        precheck.objectsFromEntities = precheck.objectsFromEntities || !ownTag;
        if (!keepObjects_)
            return;
        ReadObject object;
        object.fromEntity = !ownTag;
        object.line = static_cast<int>(places_.at(at).line);
        for (const char **a = attributes; *a; a += 2)
            if (std::strcmp(a[0], "id") == 0) {
                object.id = QString::fromUtf8(a[1]);
                object.missing = false;
            }
        objects.push_back(std::move(object));
    }
    void endElement(const XmlCursor &) override {}
    void characters(std::string_view, const XmlCursor &) override {}
    void startCdata() override {}
    void endCdata() override {}
    void comment(const char *) override {}
    void processingInstruction(const char *, const char *) override {}

    ObjectIdPrecheck precheck;
    std::vector<ReadObject> objects;

private:
    CodeUnits units_;
    TextPlaceCounter places_; // asked in document order, so in ascending offsets
    bool keepObjects_;
    bool rootSeen_ = false;
};

} // namespace

ObjectIdPrecheck precheckObjectIds(const QByteArray &bytes)
{
    const std::string encoding = sniffXmlEncoding(bytes).name;
    ObjectReader reader(bytes, encoding, false);
    reader.precheck.fault = ConformingXmlReader::read(bytes, encoding, reader);
    return reader.precheck;
}

std::vector<EntityObjectId> repeatedEntityObjectIds(const QByteArray &bytes, const LocaleCollator &collator)
{
    const std::string encoding = sniffXmlEncoding(bytes).name;
    ObjectReader reader(bytes, encoding, true);
    // After a fault the objects read may be only part of the map, so none of them is judged.
    if (ConformingXmlReader::read(bytes, encoding, reader))
        return {};
    const std::vector<ReadObject> &objects = reader.objects;
    const auto less = [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; };
    // Ids the collator finds equal share one key, which holds the index of the first object with
    // that id.
    std::map<QString, std::size_t, decltype(less)> firstWithId(less);
    std::vector<bool> named(objects.size(), false);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Empty ids stay out of the map, so they never count as repeats of one another; only an
        // entity's is listed.
        if (objects[i].id.isEmpty()) {
            named[i] = objects[i].fromEntity;
            continue;
        }
        // With an entity's "A1" at 0 and the document's own "a1" at 1, equal to the collator, the
        // second emplace fails and yields index 0, so named[0] is set. An entity's "A1" at 2 then
        // marks itself.
        const auto [first, isFirst] = firstWithId.emplace(objects[i].id, i);
        if (isFirst)
            continue;
        // FixObjID leaves no repeat among the document's own objects: one of the two is an entity's.
        if (objects[i].fromEntity)
            named[i] = true;
        else
            named[first->second] = objects[first->second].fromEntity;
    }
    // References on one line to one entity are one thing to mend: named once.
    std::set<std::tuple<int, QString, bool>> told;
    std::vector<EntityObjectId> left;
    // A second pass keeps document order, since the first may mark an index it has already passed.
    // QString compares exactly here, so "A1" and "a1" on one line are both listed.
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (named[i] && told.emplace(objects[i].line, objects[i].id, objects[i].missing).second)
            left.push_back({objects[i].line, objects[i].id, objects[i].missing});
    return left;
}

} // namespace mapanalyzer
