#include "repair/ObjectIdRepair.h"

#include "map/Guid.h"
#include "map/LocaleCollator.h"
#include "map/TextLineFile.h"

#include <set>

namespace mapanalyzer {
namespace {

const QString kObjectMarker = QStringLiteral("Object id=\"");

// Where a line's identifier lies: after its first double quote, up to the second one or to
// the end of the line.
struct IdentifierSpan {
    qsizetype start = 0;
    qsizetype length = 0;
};

IdentifierSpan identifierSpan(const QString &line)
{
    const qsizetype open = line.indexOf(QLatin1Char('"'));
    const qsizetype close = line.indexOf(QLatin1Char('"'), open + 1);
    const qsizetype end = close < 0 ? line.size() : close;
    return {open + 1, end - open - 1};
}

// The identifiers met so far, compared as the collator compares them.
class IdentifierSet {
public:
    explicit IdentifierSet(const LocaleCollator &collator) : ids_(Less{&collator}) {}

    // False when the identifier (letter case ignored) is already present.
    bool add(const QString &id) { return ids_.insert(id).second; }

private:
    struct Less {
        const LocaleCollator *collator;
        bool operator()(const QString &a, const QString &b) const { return collator->compare(a, b) < 0; }
    };
    std::set<QString, Less> ids_;
};

QString freshGuid()
{
    return QString::fromStdString(Guid::generate().toString());
}

} // namespace

int replaceDuplicateObjectIds(std::vector<QString> &lines, const LocaleCollator &collator,
                              const std::function<QString()> &newId)
{
    IdentifierSet seen(collator);
    int replaced = 0;
    for (QString &line : lines) {
        if (!line.contains(kObjectMarker))
            continue;
        const IdentifierSpan span = identifierSpan(line);
        if (seen.add(line.mid(span.start, span.length)))
            continue;
        line.replace(span.start, span.length, newId());
        ++replaced;
    }
    return replaced;
}

ObjectIdRepairResult FixObjectIds(const std::string &mapPath, const LocaleCollator &collator)
{
    TextLineFile file = TextLineFile::read(mapPath);
    ObjectIdRepairResult result;
    result.replaced = replaceDuplicateObjectIds(file.lines, collator, freshGuid);
    if (result.replaced > 0) {
        file.write(mapPath);
        result.written = true;
    }
    return result;
}

} // namespace mapanalyzer
