#pragma once
#include "map/ConformingXmlReader.h"
#include "map/TextPlace.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace mapanalyzer {

class LocaleCollator;

// What FixObjID learns from one conforming reading of a map before it changes anything.
struct ObjectIdPrecheck {
    std::optional<XmlFault> fault; // the bytes are not well-formed
    std::string rootName;          // the document element's name
    TextPlace rootPlace;           // of its start tag; {0, 0} when it comes from an entity
    bool objectsFromEntities = false; // some Object element comes from an entity's text
};

// Reads the bytes in the encoding their byte order mark or declaration gives. Throws MapError
// for an unsupported encoding.
ObjectIdPrecheck precheckObjectIds(const QByteArray &bytes);

// An Object element from an entity of the map's DTD that FixObjID cannot give an identifier of
// its own: its text is the entity's, shared by every reference to it.
struct EntityObjectId {
    int line = 0;        // 1-based line of the entity reference it comes from
    QString id;          // as the reader gives it; empty for an empty or missing id
    bool missing = false; // it has no id attribute
};

// The Object elements from entities whose identifier still repeats an earlier one (letter case
// ignored by the collator) or is empty, in document order. Where a document's object repeats
// the id of an earlier object from an entity, that one is named: it is why the repeat stays.
// The same id from one line is named once. The bytes must be well-formed.
std::vector<EntityObjectId> repeatedEntityObjectIds(const QByteArray &bytes, const LocaleCollator &collator);

} // namespace mapanalyzer
