#include "repair/ObjectIdRepair.h"

#include "map/AtomicFile.h"
#include "map/Guid.h"
#include "map/LocaleCollator.h"
#include "map/XmlEncoding.h"
#include "map/MapError.h"
#include "map/MapOutline.h"
#include "map/MapPath.h"
#include "map/TextLineFile.h"
#include "repair/BackupCopy.h"
#include "repair/MapWriter.h"

#include <set>

namespace mapanalyzer {
namespace {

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

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// An attribute value as XML reads it: references to characters and the predefined
// entities replaced, blanks made spaces.
QString attributeValue(QStringView raw)
{
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != u'&') {
            value += isBlank(c) ? QChar(u' ') : c;
            continue;
        }
        const qsizetype end = raw.indexOf(u';', i);
        if (end < 0) {
            value += raw.mid(i);
            break;
        }
        const QStringView name = raw.sliced(i + 1, end - i - 1);
        static const std::pair<const char16_t *, char16_t> predefined[] = {
            {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}};
        bool done = false;
        for (const auto &[entity, ch] : predefined)
            if (name == QStringView(entity)) {
                value += QChar(ch);
                done = true;
            }
        if (!done && name.startsWith(u'#')) {
            bool ok = false;
            const uint cp = name.startsWith(u"#x") ? name.sliced(2).toUInt(&ok, 16) : name.sliced(1).toUInt(&ok, 10);
            if (ok) {
                value += QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
                done = true;
            }
        }
        if (!done) // an entity of the map's DTD: compared as written
            value += raw.sliced(i, end - i + 1);
        i = end;
    }
    return value;
}

// Walks the markup of a well-formed text, reporting every Object start tag.
class ObjectTagScanner {
public:
    explicit ObjectTagScanner(const QString &text) : text_(text) {}

    struct IdAttribute {
        bool present = false;
        qsizetype valueStart = 0;
        qsizetype valueLength = 0;
    };

    // Calls found(tagStart, id) for each <Object ...> in document order.
    template <class Found>
    void scan(Found found)
    {
        qsizetype i = 0;
        const qsizetype n = text_.size();
        while ((i = text_.indexOf(u'<', i)) >= 0 && i < n) {
            const QStringView rest = QStringView(text_).sliced(i);
            if (rest.startsWith(u"<!--"))
                i = skipPast(i + 4, u"-->");
            else if (rest.startsWith(u"<![CDATA["))
                i = skipPast(i + 9, u"]]>");
            else if (rest.startsWith(u"<?"))
                i = skipPast(i + 2, u"?>");
            else if (rest.startsWith(u"<!"))
                i = skipDeclaration(i + 2);
            else if (rest.startsWith(u"</"))
                i = skipPast(i + 2, u">");
            else
                i = startTag(i, found);
        }
    }

private:
    qsizetype skipPast(qsizetype from, QStringView end) const
    {
        const qsizetype at = text_.indexOf(end, from);
        return at < 0 ? text_.size() : at + end.size();
    }

    // The DOCTYPE with its internal subset: quoted literals and comments may hold any bracket.
    qsizetype skipDeclaration(qsizetype i) const
    {
        int depth = 0;
        while (i < text_.size()) {
            const QChar c = text_[i];
            if (c == u'"' || c == u'\'') {
                i = skipPast(i + 1, QStringView(&c, 1));
                continue;
            }
            if (QStringView(text_).sliced(i).startsWith(u"<!--")) {
                i = skipPast(i + 4, u"-->");
                continue;
            }
            if (c == u'[')
                ++depth;
            else if (c == u']')
                --depth;
            else if (c == u'>' && depth <= 0)
                return i + 1;
            ++i;
        }
        return i;
    }

    template <class Found>
    qsizetype startTag(qsizetype tagStart, Found found)
    {
        qsizetype i = tagStart + 1;
        const qsizetype nameStart = i;
        while (i < text_.size() && !isBlank(text_[i]) && text_[i] != u'>' && text_[i] != u'/')
            ++i;
        const bool object = QStringView(text_).sliced(nameStart, i - nameStart) == u"Object";
        IdAttribute id;
        for (;;) {
            while (i < text_.size() && isBlank(text_[i]))
                ++i;
            if (i >= text_.size() || text_[i] == u'>' || text_[i] == u'/')
                break;
            const qsizetype attrName = i;
            while (i < text_.size() && text_[i] != u'=' && !isBlank(text_[i]))
                ++i;
            const bool isId = QStringView(text_).sliced(attrName, i - attrName) == u"id";
            while (i < text_.size() && text_[i] != u'"' && text_[i] != u'\'')
                ++i;
            if (i >= text_.size())
                break;
            const QChar quote = text_[i];
            const qsizetype valueStart = i + 1;
            const qsizetype close = text_.indexOf(quote, valueStart);
            const qsizetype valueEnd = close < 0 ? text_.size() : close;
            if (isId)
                id = {true, valueStart, valueEnd - valueStart};
            i = valueEnd + 1;
        }
        if (object)
            found(tagStart, id);
        return skipPast(i, u">");
    }

    const QString &text_;
};

// Line numbers of text positions, asked for in increasing order; CR LF, CR and LF each end a line.
class LineCounter {
public:
    explicit LineCounter(const QString &text) : text_(text) {}

    int lineOf(qsizetype pos)
    {
        for (; at_ < pos && at_ < text_.size(); ++at_) {
            const QChar c = text_[at_];
            if (c == u'\n' || (c == u'\r' && (at_ + 1 >= text_.size() || text_[at_ + 1] != u'\n')))
                ++line_;
        }
        return line_;
    }

private:
    const QString &text_;
    qsizetype at_ = 0;
    int line_ = 1;
};

} // namespace

std::vector<ObjectIdChange> giveObjectsOwnIds(QString &text, const LocaleCollator &collator,
                                              const std::function<QString()> &newId)
{
    struct Edit {
        qsizetype at;
        qsizetype length;
        QString replacement;
    };
    IdentifierSet seen(collator);
    LineCounter lines(text);
    std::vector<ObjectIdChange> changes;
    std::vector<Edit> edits;
    ObjectTagScanner(text).scan([&](qsizetype tagStart, const ObjectTagScanner::IdAttribute &id) {
        if (!id.present) {
            const QString fresh = newId();
            changes.push_back({lines.lineOf(tagStart), QString(), true, fresh});
            edits.push_back({tagStart + 7, 0, QStringLiteral(" id=\"") + fresh + u'"'});
            return;
        }
        const QString raw = text.mid(id.valueStart, id.valueLength);
        const QString value = attributeValue(raw);
        if (!value.isEmpty() && seen.add(value))
            return;
        const QString fresh = newId();
        changes.push_back({lines.lineOf(id.valueStart), raw, false, fresh});
        edits.push_back({id.valueStart, id.valueLength, fresh});
    });
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
        text.replace(edit->at, edit->length, edit->replacement);
    return changes;
}

namespace {

// Line ends as LineCounter counts them: CR LF, CR and LF each end a line.
int lineEndsIn(const QString &text)
{
    int ends = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        ends += text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'));
    return ends;
}

// The changes' lines as they stand once made: a replaced value that spanned lines takes them
// with it, and the fresh identifier is on one.
void placeInRepairedText(std::vector<ObjectIdChange> &changes)
{
    int removed = 0;
    for (ObjectIdChange &change : changes) {
        change.line -= removed;
        removed += lineEndsIn(change.oldId);
    }
}

// The file is in the details: a front end names it once, before the message.
MapError inFile(const MapError &fault, const std::string &mapPath, const std::string &after)
{
    MapErrorDetails details = fault.details();
    details.path = localPath(mapPath).toStdString();
    return MapError(std::string(fault.what()) + after, std::move(details));
}

// Refused before anything is listed: a run refuses the same file in the same words.
void requireWellFormedMap(const ObjectIdPrecheck &precheck, const std::string &mapPath)
{
    if (precheck.fault)
        throw inFile(precheck.fault->error(), mapPath, "; nothing was changed");
    MapOutline root;
    root.rootName = precheck.rootName;
    root.rootPlace = precheck.rootPlace;
    try {
        root.requireMap();
    } catch (const MapError &e) {
        throw inFile(e, mapPath, "");
    }
}

QByteArray encodedForWriting(const TextFile &file, const std::string &mapPath)
{
    try {
        return file.encode();
    } catch (const MapError &e) {
        throw namingFile(e, "cannot write \"" + localPath(mapPath).toStdString() + "\": ", localPath(mapPath).toStdString());
    }
}

} // namespace

ObjectIdRepairResult fixObjectIds(const std::string &mapPath, const LocaleCollator &collator,
                                  const ObjectIdRepairOptions &options)
{
    const QByteArray bytes = readMapBytes(mapPath);
    const ObjectIdPrecheck precheck = precheckObjectIds(bytes);
    requireWellFormedMap(precheck, mapPath);
    TextFile file = TextFile::decode(bytes);
    ObjectIdRepairResult result;
    result.changes = giveObjectsOwnIds(file.text, collator, freshGuid);
    result.replaced = static_cast<int>(result.changes.size());
    placeInRepairedText(result.changes);
    // The text scan never sees an entity's objects; only a reading of the repaired map does.
    QByteArray repaired;
    if (precheck.objectsFromEntities) {
        repaired = encodedForWriting(file, mapPath);
        result.fromEntities = repeatedEntityObjectIds(repaired, collator);
    }
    if (result.changes.empty() || options.dryRun)
        return result;
    // Refused before the backup: a map its owner protected is not to be touched at all.
    if (isReadOnlyFile(localPath(mapPath))) {
        result.readOnly = true;
        return result;
    }
    if (!precheck.objectsFromEntities)
        repaired = encodedForWriting(file, mapPath);
    if (options.beforeWrite)
        options.beforeWrite();
    // A backup that cannot be made leaves the map as a read-only map is left, with the cause.
    try {
        MapWriter writer(mapPath, options.backupFolder);
        writer.confirmUnchanged(bytes);
        result.backupPath = writer.backUp(bytes, options.when);
        writer.replace(repaired);
    } catch (const MapError &e) {
        if (!isBackupRefusal(e))
            throw;
        result.refusal = e;
        return result;
    }
    result.written = true;
    return result;
}

} // namespace mapanalyzer
