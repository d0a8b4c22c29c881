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

#include <algorithm>

namespace mapanalyzer {
namespace {

// The identifiers of a text's objects in document order, and which of them repeat an earlier
// one, as the collator compares them (letter case ignored). They are sorted once, in buckets:
// a few thousand sampled identifiers, which stay in the cache, tell each identifier its
// bucket, and each bucket is then sorted on its own. A tree of a million identifiers,
// compared through the collator at every insert, missed the cache at nearly every step.
class IdentifierSet {
public:
    explicit IdentifierSet(const LocaleCollator &collator) : collator_(collator) {}

    // Adds the next identifier, which may refer to the text's characters until repeats(), and
    // gives its number.
    int add(QString id)
    {
        ids_.push_back(std::move(id));
        return static_cast<int>(ids_.size()) - 1;
    }

    // Whether each identifier, by its number, equals an earlier one.
    std::vector<bool> repeats() const
    {
        std::vector<bool> repeated(ids_.size());
        const auto before = [this](int a, int b) {
            const int order = collator_.compare(ids_[a], ids_[b]);
            return order < 0 || (order == 0 && a < b);
        };
        for (std::vector<int> &bucket : buckets()) {
            // Equal identifiers end up side by side, the earliest first.
            std::sort(bucket.begin(), bucket.end(), before);
            for (std::size_t k = 1; k < bucket.size(); ++k)
                if (collator_.compare(ids_[bucket[k - 1]], ids_[bucket[k]]) == 0)
                    repeated[bucket[k]] = true;
        }
        return repeated;
    }

private:
    // About this many identifiers to a bucket, in at most kMaxBounds + 1 buckets.
    static constexpr std::size_t kBucketSize = 256;
    static constexpr std::size_t kMaxBounds = 4096;

    // The identifiers' numbers by bucket: those between two neighbouring bounds, in the bounds'
    // order. Equal identifiers share a bucket, since a bound sorts before all of them or none.
    std::vector<std::vector<int>> buckets() const
    {
        const std::size_t n = ids_.size();
        const std::size_t boundCount = std::min(n / kBucketSize, kMaxBounds);
        std::vector<QString> bounds;
        for (std::size_t k = 1; k <= boundCount; ++k)
            bounds.push_back(ids_[k * n / (boundCount + 1)]);
        const auto less = [this](const QString &a, const QString &b) { return collator_.compare(a, b) < 0; };
        std::sort(bounds.begin(), bounds.end(), less);
        std::vector<int> bucketOf(n);
        std::vector<std::size_t> sizes(boundCount + 1);
        for (std::size_t i = 0; i < n; ++i) {
            const auto above = std::upper_bound(bounds.begin(), bounds.end(), ids_[i], less);
            bucketOf[i] = static_cast<int>(above - bounds.begin());
            ++sizes[bucketOf[i]];
        }
        std::vector<std::vector<int>> buckets(boundCount + 1);
        for (std::size_t b = 0; b < buckets.size(); ++b)
            buckets[b].reserve(sizes[b]);
        for (std::size_t i = 0; i < n; ++i)
            buckets[bucketOf[i]].push_back(static_cast<int>(i));
        return buckets;
    }

    const LocaleCollator &collator_;
    std::vector<QString> ids_;
};

QString freshGuid()
{
    return QString::fromStdString(Guid::generate().toString());
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// An attribute value as XML reads it: references to characters and the predefined
// entities replaced, blanks made spaces. A value with nothing to replace, as nearly every
// identifier is, refers to raw's characters instead of copying them.
QString attributeValue(QStringView raw)
{
    if (std::none_of(raw.begin(), raw.end(), [](QChar c) { return c == u'&' || isBlank(c); }))
        return QString::fromRawData(raw.data(), raw.size());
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
            // Nearly every '<' opens a start or end tag: the character after it tells which.
            const QChar next = i + 1 < n ? text_[i + 1] : QChar(u'<');
            const QStringView rest = QStringView(text_).sliced(i);
            if (next == u'!' && rest.startsWith(u"<!--"))
                i = skipPast(i + 4, u"-->");
            else if (next == u'!' && rest.startsWith(u"<![CDATA["))
                i = skipPast(i + 9, u"]]>");
            else if (next == u'?')
                i = skipPast(i + 2, u"?>");
            else if (next == u'!')
                i = skipDeclaration(i + 2);
            else if (next == u'/')
                i = skipPast(i + 2, u">");
            else
                i = startTag(i, found);
        }
    }

private:
    bool isWord(qsizetype from, qsizetype to, QStringView word) const
    {
        return to - from == word.size() && QStringView(text_).sliced(from, to - from) == word;
    }

    qsizetype skipPast(qsizetype from, QStringView end) const
    {
        const qsizetype at = text_.indexOf(end, from);
        return at < 0 ? text_.size() : at + end.size();
    }

    // The DOCTYPE with its internal subset: quoted literals and comments may hold any bracket.
    qsizetype skipDeclaration(qsizetype i) const
    {
        // Depth counts square brackets, so the closing angle bracket of an entity declaration
        // inside the subset, at depth 1, does not end the DOCTYPE. Comments are skipped whole
        // because an apostrophe in one would otherwise open a literal.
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
        const bool object = isWord(nameStart, i, u"Object");
        IdAttribute id;
        for (;;) {
            while (i < text_.size() && isBlank(text_[i]))
                ++i;
            if (i >= text_.size() || text_[i] == u'>' || text_[i] == u'/')
                break;
            const qsizetype attrName = i;
            while (i < text_.size() && text_[i] != u'=' && !isBlank(text_[i]))
                ++i;
            const bool isId = object && isWord(attrName, i, u"id");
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

    // Counting resumes where the last call stopped, which keeps the whole scan to one pass over
    // the text. A position before that point would get the line already reached, not its own.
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

struct ObjectTag {
    qsizetype start;
    ObjectTagScanner::IdAttribute id;
    bool ownId; // the id is there, not empty, and no earlier object's
};

// The text's Object start tags in document order.
std::vector<ObjectTag> objectTags(const QString &text, const LocaleCollator &collator)
{
    std::vector<ObjectTag> tags;
    std::vector<int> numbers; // of each tag's id in the set; -1 for a missing or empty one
    IdentifierSet ids(collator);
    ObjectTagScanner(text).scan([&](qsizetype tagStart, const ObjectTagScanner::IdAttribute &id) {
        int number = -1;
        if (id.present) {
            QString value = attributeValue(QStringView(text).sliced(id.valueStart, id.valueLength));
            if (!value.isEmpty())
                number = ids.add(std::move(value));
        }
        tags.push_back({tagStart, id, false});
        numbers.push_back(number);
    });
    const std::vector<bool> repeats = ids.repeats();
    for (std::size_t t = 0; t < tags.size(); ++t)
        tags[t].ownId = numbers[t] >= 0 && !repeats[numbers[t]];
    return tags;
}

struct Edit {
    qsizetype at;
    qsizetype length;
    QString replacement;
};

// The text with the edits made, which stand in document order and do not overlap. It is built
// once, in one buffer: replacing in place shifted the rest of the text at every edit.
QString edited(const QString &text, const std::vector<Edit> &edits)
{
    qsizetype size = text.size();
    for (const Edit &edit : edits)
        size += edit.replacement.size() - edit.length;
    QString result;
    result.reserve(size);
    qsizetype copied = 0;
    for (const Edit &edit : edits) {
        result.append(QStringView(text).sliced(copied, edit.at - copied)).append(edit.replacement);
        copied = edit.at + edit.length;
    }
    result.append(QStringView(text).sliced(copied));
    return result;
}

} // namespace

std::vector<ObjectIdChange> giveObjectsOwnIds(QString &text, const LocaleCollator &collator,
                                              const std::function<QString()> &newId)
{
    LineCounter lines(text);
    std::vector<ObjectIdChange> changes;
    std::vector<Edit> edits;
    for (const ObjectTag &tag : objectTags(text, collator)) {
        if (tag.ownId)
            continue;
        const QString fresh = newId();
        if (!tag.id.present) {
            changes.push_back({lines.lineOf(tag.start), QString(), true, fresh});
            edits.push_back({tag.start + 7, 0, QStringLiteral(" id=\"") + fresh + u'"'});
        } else {
            const QString old = text.mid(tag.id.valueStart, tag.id.valueLength);
            changes.push_back({lines.lineOf(tag.id.valueStart), old, false, fresh});
            edits.push_back({tag.id.valueStart, tag.id.valueLength, fresh});
        }
    }
    if (!edits.empty())
        text = edited(text, edits);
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
