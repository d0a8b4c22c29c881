#pragma once
#include "map/MapError.h"
#include "repair/EntityObjectIds.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mapanalyzer {

class LocaleCollator;

// One identifier FixObjID gives out: on which line of the file, in place of what.
struct ObjectIdChange {
    int line = 0;        // 1-based line of the id value, or of the start tag that had none
    QString oldId;       // the value as written; empty for an empty or missing id
    bool missing = false; // the start tag had no id attribute; one is inserted after "<Object"
    QString newId;
};

struct ObjectIdRepairResult {
    int replaced = 0;       // identifiers given out (changes.size())
    bool written = false;   // the map file was rewritten
    bool readOnly = false;  // there was something to change, but the map is read-only: nothing was written
    std::string backupPath; // the backup written first, when written
    std::optional<MapError> refusal; // the backup could not be made: why nothing was written
    std::vector<ObjectIdChange> changes;
    // Repeated or empty identifiers of objects from an entity of the map's DTD: not changed.
    std::vector<EntityObjectId> fromEntities;
};

struct ObjectIdRepairOptions {
    bool dryRun = false;      // find the changes, write nothing
    std::string backupFolder{}; // empty: the folder "backup" beside the map
    QDateTime when = QDateTime::currentDateTime(); // names the backup
    // Called once the changes are found, right before the backup is written; whatever it
    // throws leaves the map untouched and goes on to the caller.
    std::function<void()> beforeWrite{};
};

// Gives every Object start tag of the text an identifier of its own, in place: the value
// of its id attribute, wherever the attribute stands in the tag, is replaced by `newId()`
// when it is empty or repeats an earlier one (letter case ignored by the collator); a tag
// without an id gets id="..." inserted after "<Object". Nothing else changes, line ends
// included. The text must be well-formed XML: markup is recognised as XML reads it
// (comments, CDATA sections, processing instructions and the DOCTYPE are skipped).
std::vector<ObjectIdChange> giveObjectsOwnIds(QString &text, const LocaleCollator &collator,
                                              const std::function<QString()> &newId);

// FixObjID on the map file: refuses a map that is not well-formed XML or whose root is not a
// Configuration (in the words of a run) before anything is listed; gives the objects their own
// identifiers, names those it cannot change (they come from an entity) and, only when
// something changed, it is no dry run and the map is not read-only (isReadOnlyFile; then only
// `readOnly` is set), writes a backup (as the clean-up does) and then the map, atomically, in
// the encoding and with the byte order mark and line ends it had. The lines of the result are
// those of the map as FixObjID writes it. Throws MapError naming the file.
ObjectIdRepairResult fixObjectIds(const std::string &mapPath, const LocaleCollator &collator,
                                  const ObjectIdRepairOptions &options = {});

} // namespace mapanalyzer
