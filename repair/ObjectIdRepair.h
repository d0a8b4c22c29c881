#pragma once
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace mapanalyzer {

class LocaleCollator;

struct ObjectIdRepairResult {
    int replaced = 0;     // object lines that got a fresh identifier
    bool written = false; // the map file was rewritten
};

// Gives every object line that repeats an earlier object identifier (letter case ignored by
// the collator) a fresh identifier from `newId`, in place. Only the identifier itself, the
// text between the line's first and second double quote, is replaced. Returns the count.
int replaceDuplicateObjectIds(std::vector<QString> &lines, const LocaleCollator &collator,
                              const std::function<QString()> &newId);

// FixObjID on the map file: reads it as text lines, replaces repeated identifiers by fresh
// GUIDs and, only when something changed, writes it back atomically in the encoding read.
// Throws MapError naming the file when it cannot be read or written.
ObjectIdRepairResult FixObjectIds(const std::string &mapPath, const LocaleCollator &collator);

} // namespace mapanalyzer
