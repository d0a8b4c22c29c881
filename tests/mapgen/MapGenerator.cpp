/*
 * Builds a random map as XML text from a seed and a set of rates, and hands it to a sink in pieces
 * of about a mebibyte. run() first plans the tree of views, the number of primitives on each and
 * the primitives that carry scripts; then it writes the tree depth first, a view's primitives
 * before its sub-views. The generator's choices share one random stream, so a draw added, dropped
 * or moved changes the maps that existing seeds give. Ids, tags and spots already used are
 * remembered, to be repeated at the given rates.
 */
#include "mapgen/MapGenerator.h"

#include <algorithm>
#include <array>
#include <deque>
#include <random>
#include <utility>
#include <vector>

namespace mapanalyzer::mapgen {
namespace {

// The standard distributions differ between library versions; these give the same numbers
// everywhere, so a seed names one map for good.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t next() { return engine_(); }

    // Uniform in [0, n), n > 0; rejection keeps it unbiased.
    std::uint64_t below(std::uint64_t n)
    {
        // 0 - n wraps to 2^64 - n, so threshold is 2^64 mod n, and the number of values kept is a
        // multiple of n. For n = 10 it is 6: the draws 0 to 5 are thrown away, and each remainder
        // is left equally likely.
        const std::uint64_t threshold = (0 - n) % n;
        for (;;) {
            const std::uint64_t r = engine_();
            if (r >= threshold)
                return r % n;
        }
    }

    // Uniform in [lo, hi].
    int between(int lo, int hi) { return lo + static_cast<int>(below(std::uint64_t(hi - lo) + 1)); }

    // The top 53 bits, as many as a double holds exactly, scaled by 2^-53: the result lies in [0,
    // 1) and never reaches 1.
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

    // Rate 0 is never met and rate 1 always, since unit() stays below 1. A number is drawn in
    // these cases too.
    bool chance(double p) { return unit() < p; }

    template <class T, std::size_t N>
    const T &pick(const std::array<T, N> &items) { return items[below(N)]; }

private:
    std::mt19937_64 engine_;
};

using Guids = std::vector<std::string_view>;

// The known primitive types, group by group, with how often each group shows up on a map.
struct TypeGroup {
    // A share relative to the sum of the weights. They add up to 100 here, so each reads as a
    // percentage, but pickWeighted() does not need that.
    int weight;
    bool tagless;
    Guids guids;
};

const std::vector<TypeGroup> &typeGroups()
{
    static const std::vector<TypeGroup> groups = {
        {5, false, {"E3B35173-FB62-40A4-913F-03B2F7A2FA97"}},
        {30, false,
         {"9E8AE376-3FB7-489B-B82C-3CCF659BD11C", "7F012D24-5A15-4DE8-A96C-8DAD33721F21",
          "5C45E195-8CA2-4006-811A-3CDD784CCF76", "16C35E92-E6BF-4453-843E-CE595AC072F9",
          "CDC5BEF0-4D6C-44B7-ACA7-092398F236C9", "E7188ECC-C92B-4654-9E6A-A2807FFB7380",
          "4616FA0F-C65B-427A-8739-0D3083B3B4D5", "6A03491E-DB07-4826-BBB8-D8F9B6A45CA8"}},
        {14, false,
         {"FCA6085C-CBF0-4837-8790-578F07D23206", "74E1B3CD-BD87-456B-A024-CB12F2B4308E",
          "D8B2F289-B412-4AB6-B1BD-3747696D660F", "F1507ABC-89A3-49B3-9A63-5E99FB294329"}},
        {16, false,
         {"8476BA1F-5503-4C29-B1F8-2CDBC336F356", "3EF18F3D-CEA0-415E-8710-689969142D82",
          "3EF18F3D-CEA0-415E-8710-689969142D83"}},
        {5, false,
         {"92357532-E53A-4E20-9CCD-F30326D6418C", "ADFC81AD-CEB8-4B50-BD91-8A267ACEE200",
          "E7D908CB-A29B-41B1-B153-0A3815B7C52B"}},
        {3, true, {"A3CAF0C4-3F92-455B-894B-0574D6F41F13"}},
        {7, true,
         {"37D7B6B2-E834-4D7F-AEB7-D330EE8B25D9", "EA30CA1D-0B1A-49E9-84D3-FF8ACD0A64A9",
          "3CA11085-E707-49B4-8E67-B46855C74AF8", "FEEF9CB3-35CF-47A8-82FF-488DAA8A6E47",
          "4355DBEF-679F-4820-8B63-962DED4E49A9", "4F38B8F3-47DF-4F2F-AA80-2CA7D148E741",
          "78D727BA-F620-4560-AA89-CDF7B22B2FFA", "33ACD536-4475-44BB-A2DB-FD582D8C7963",
          "38B048C9-F022-4ECE-99F8-C4745B0FC762", "031BF03A-CDD0-4E3D-8E52-955DB48DE926",
          "5B215175-CFC0-4BBD-BF66-504A0FD75353", "3B604787-5FFE-4588-B8D3-C6DDBE8BD64E"}},
        {16, false,
         {"B4209462-9269-4A16-B21D-7E0CA116F41E", "E0640AAF-902F-45C4-95AF-117A60279F11",
          "B9DB3C31-F1A9-4F54-971B-D4BAC42969FB", "72D1527F-9A29-4370-AC3D-E9C8D8089D2E",
          "F496B798-A57B-4D60-8760-F3C041B4438A", "BDC54485-F9A2-41DF-BE14-2C773CBD3BEA",
          "02DE0A10-E711-45A1-9581-A25E2529CD71", "C6839330-C2DF-4000-B6F6-D39D91441ADE",
          "C5F33A34-4BE6-4D92-A515-0C190C3896F0", "FDA9003E-B1D4-41B4-A394-58BB8B8E34F3",
          "A967DC83-AB0A-4356-ADC7-57B62EE8E696", "42C10921-C713-4C58-B95F-D9A6CB608ACB"}},
        // Types the catalogue does not know, the view-reference kind among them.
        {4, false,
         {"0C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E", "5A0F1E2D-3C4B-4A59-8687-F0E1D2C3B4A5",
          "D00DFEED-0BAD-4CAB-9DAD-C0FFEE123456", "835B4201-A874-4E62-811C-370F9E4D93CF"}},
    };
    return groups;
}

constexpr std::string_view kSubtypedKind = "816730F1-500D-4005-99ED-137C51B56726";
// This GUID is also in the last group of typeGroups(), so a primitive can have this type without
// badAttached being set.
constexpr std::string_view kViewReferenceKind = "835B4201-A874-4E62-811C-370F9E4D93CF";
constexpr std::string_view kLongTagGuid = "{188D08EC-72CB-425B-8EA8-EE2308736440}";
constexpr std::string_view kShortTagGuid = "{...}";

// How the structured tag text of a subtype is cut into tags.
enum class TagRule { Single, CallSource, Button, Chart, TagTable, Aggregator, Other };

struct Subtype {
    int weight;
    TagRule rule;
    Guids guids;
};

const std::vector<Subtype> &subtypes()
{
    static const std::vector<Subtype> list = {
        {15, TagRule::CallSource, {"A967DC83-AB0A-4356-ADC7-57B62EE8E696"}},
        {20, TagRule::Button, {"02DE0A10-E711-45A1-9581-A25E2529CD71"}},
        {15, TagRule::Chart, {"72D1527F-9A29-4370-AC3D-E9C8D8089D2E"}},
        {15, TagRule::TagTable, {"FDA9003E-B1D4-41B4-A394-58BB8B8E34F3"}},
        {10, TagRule::Aggregator, {"42C10921-C713-4C58-B95F-D9A6CB608ACB"}},
        {25, TagRule::Other,
         {"F1507ABC-89A3-49B3-9A63-5E99FB294329", "FCA6085C-CBF0-4837-8790-578F07D23206",
          "8476BA1F-5503-4C29-B1F8-2CDBC336F356", "6B1C0E5D-2A3F-4E7D-9C8B-1A2B3C4D5E6F"}},
    };
    return list;
}

// Draws r below the sum of the weights and walks the rows, taking off each weight it passes. With
// typeGroups() and r = 37: 37 - 5 = 32, 32 - 30 = 2, and 2 is below 14, so the third row is
// chosen. The weights must add up to more than 0.
template <class Row>
const Row &pickWeighted(Random &random, const std::vector<Row> &rows)
{
    int total = 0;
    for (const Row &row : rows)
        total += row.weight;
    int r = random.between(0, total - 1);
    for (const Row &row : rows) {
        if (r < row.weight)
            return row;
        r -= row.weight;
    }
    return rows.back();
}

// Device and signal words of tag names, with their upper-case forms for case variants.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kDevices = {{
    {"Насос", "НАСОС"}, {"Вент", "ВЕНТ"}, {"Котёл", "КОТЁЛ"}, {"Дверь", "ДВЕРЬ"},
    {"Лифт", "ЛИФТ"}, {"Щит", "ЩИТ"}, {"Датчик", "ДАТЧИК"}, {"Задвижка", "ЗАДВИЖКА"},
    {"Клапан", "КЛАПАН"}, {"Свет", "СВЕТ"},
}};
constexpr std::array<std::string_view, 10> kSignals = {
    "Работа", "Авария", "Пуск", "Стоп", "Температура",
    "Давление", "Открыта", "Закрыта", "Режим", "Состояние",
};
// Indexed by view depth minus one, so there must be at least kMaxViewDepth words.
constexpr std::array<std::string_view, 4> kViewWords = {"Этаж", "Щит", "Секция", "Шкаф"};
constexpr std::array<std::string_view, 6> kLabels = {
    "Насос", "Вентиляция", "Ввод", "Освещение", "Лифт", "Дверь",
};
constexpr std::array<std::string_view, 3> kZeroSpots = {
    R"(<Origin x="0" y="0"/>)", R"(<Origin x="0,0" y="0"/>)", R"(<Rect x="0" y="0" Width="120" Height="24"/>)",
};
// The order must match the rows of kScriptBases, as writeScripts() uses one index for both.
constexpr std::array<std::string_view, 3> kScriptKeywords = {
    "LVM_ObjectName", "LVM_OnDataChanged", "OnDataChanged_TextFunc",
};
// Script names per keyword above: LUA objects, LUA functions, TEXT functions.
constexpr std::array<std::array<std::string_view, 3>, 3> kScriptBases = {{
    {"Pump", "Lamp", "Valve"},
    {"OnPumpChanged", "OnValve", "OnAlarm"},
    {"FormatTemp", "ShowState", "TextLevel"},
}};

// Only ASCII letters change. The bytes of Cyrillic letters in UTF-8 lie outside a to z and pass
// through, which is why kDevices lists its upper-case forms.
std::string upperAscii(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string lowerAscii(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A GUID without braces from 128 random bits.
std::string guidText(std::uint64_t high, std::uint64_t low)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    // The dashes go before digits 8, 12, 16 and 20, giving groups of 8, 4, 4, 4 and 12. Digits 0
    // to 15 come from high and the rest from low, top bits first: the shift is 60 for i = 0, 0 for
    // i = 15 and 60 again for i = 16.
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            text += '-';
        const std::uint64_t word = i < 16 ? high : low;
        text += digits[(word >> (60 - 4 * (i % 16))) & 0xF];
    }
    return text;
}

// A tag name as parts, so that a reuse can render it again in another form.
struct TagName {
    std::uint32_t number;
    std::uint8_t device;
    std::uint8_t signal;
    bool variable; // VAR. instead of DA.
    bool bare;     // written without the tag GUID in front
};

struct TagPick {
    TagName name;
    // Uses the upper-case device word and leaves the rest of the name as it was: DA.Насос12.Работа
    // becomes DA.НАСОС12.Работа.
    bool caseVariant;
};

struct Spot {
    int x;
    int y;
};

struct View {
    std::string id;
    std::string title;
    int depth;
    // Index in views_, smaller than the view's own; -1 for the root.
    int parent;
    std::vector<int> children;
    bool linked;       // the parent view holds a primitive that refers to it
    int objects = 0;   // primitives placed directly on it, nested ones included
};

struct ObjectKind {
    std::string type;
    std::string subtype;
    TagRule rule = TagRule::Single;
    bool subtyped = false;
    bool tagless = false;
    bool badAttached = false;
};

// Spots taken by primitives of one parent (a view or an enclosing primitive); stacking is
// only found among primitives that share view and transformation.
struct Siblings {
    std::vector<Spot> spots;
};

class MapGenerator {
public:
    // Both arguments are kept by reference and must outlive run().
    MapGenerator(const MapGenParams &params, const MapSink &sink)
        : p_(params), sink_(sink), random_(params.seed)
    {
    }

    void run()
    {
        // The plans come before any output: writeContainer() needs the finished tree and the
        // counts, and writeScripts() the sorted script list.
        buildViews();
        distributeObjects();
        planScripts();
        if (p_.bom)
            out_ += "\xEF\xBB\xBF";
        line(0, R"(<?xml version="1.0" encoding="UTF-8"?>)");
        line(0, "<Configuration>");
        writeContainer(0, 1);
        line(0, "</Configuration>");
        // Without this last call the text after the last full piece, or the whole of a small map,
        // would never reach the sink.
        flush();
    }

private:
    static constexpr int kMaxViewDepth = 4;
    static constexpr std::size_t kFlushSize = 1 << 20;

    // ---- views -------------------------------------------------------------------------

    void buildViews()
    {
        // Even a count of 0 or less gives the root view, which run() writes and
        // distributeObjects() needs.
        const int count = std::max(1, p_.views);
        views_.reserve(static_cast<std::size_t>(count));
        views_.push_back({newGuid(), "Объект", 0, -1, {}, true});
        // One counter for each depth, so titles count up within a depth over the entire map: "Этаж
        // 1" and "Этаж 2" at depth 1, "Щит 1" at depth 2.
        std::array<int, kMaxViewDepth + 1> numbers{};
        for (int i = 1; i < count; ++i) {
            // A parent comes before its children in the list, so the tree cannot have a cycle. A
            // view drawn at the greatest depth, 4, hands over to its parent at depth 3, which puts
            // the new view at depth 4 as well.
            int parent = random_.between(0, i - 1);
            while (views_[static_cast<std::size_t>(parent)].depth >= kMaxViewDepth)
                parent = views_[static_cast<std::size_t>(parent)].parent;
            const int depth = views_[static_cast<std::size_t>(parent)].depth + 1;
            std::string title = std::string(kViewWords[static_cast<std::size_t>(depth - 1)]) + " " +
                                std::to_string(++numbers[static_cast<std::size_t>(depth)]);
            views_.push_back({newGuid(), std::move(title), depth, parent, {}, random_.chance(0.8)});
            views_[static_cast<std::size_t>(parent)].children.push_back(i);
        }
    }

    void distributeObjects()
    {
        for (int i = 0; i < p_.primitives; ++i)
            ++views_[random_.below(views_.size())].objects;
    }

    void planScripts()
    {
        // below() needs an argument above 0, and without primitives nothing could carry a script.
        if (p_.primitives <= 0)
            return;
        for (int i = 0; i < p_.scripts; ++i)
            scriptAt_.push_back(static_cast<int>(random_.below(std::uint64_t(p_.primitives))));
        // writeScripts() moves through the list with a single cursor while the primitive index
        // rises, so the indices must be in ascending order.
        std::sort(scriptAt_.begin(), scriptAt_.end());
    }

    void writeContainer(int index, int indent)
    {
        const View &view = views_[static_cast<std::size_t>(index)];
        line(indent, "<Container id=\"" + view.id + "\" title=\"" + view.title +
                         "\" backgroundColor=\"#FFFFFF\">");
        line(indent + 1, R"(<Grid snap="10"/>)");
        // Sub-views that still wait for a reference. Each primitive placed directly on the view
        // takes one, unless it is of the badAttached kind; with three linked sub-views and two
        // such primitives, the third gets no reference here.
        std::deque<int> links;
        for (int child : view.children)
            if (views_[static_cast<std::size_t>(child)].linked)
                links.push_back(child);
        int budget = view.objects;
        Siblings siblings;
        // writeObject() lowers budget for itself and for everything nested in it, so the loop ends
        // after exactly view.objects primitives.
        while (budget > 0)
            writeObject(0, indent + 1, budget, siblings, &links);
        for (int child : view.children)
            writeContainer(child, indent + 1);
        line(indent, "</Container>");
    }

    // ---- objects -----------------------------------------------------------------------

    void writeObject(int level, int indent, int &budget, Siblings &siblings, std::deque<int> *links)
    {
        --budget;
        // Counts primitives in the order their start tags are written, which is the numbering
        // scriptAt_ refers to.
        const int index = objectIndex_++;
        const ObjectKind kind = chooseKind();
        std::string head = "<Object id=\"" + makeId() + "\" type=\"" + kind.type + "\"";
        if (kind.subtyped)
            head += " subtype=\"" + kind.subtype + "\"";
        line(indent, head + ">");
        writePosition(indent + 1, level, siblings);
        writeTags(indent + 1, kind);
        writeDecoration(indent + 1);
        writeReferences(indent + 1, kind, links);
        writeScripts(indent + 1, index);
        writeChildren(level, indent + 1, budget);
        line(indent, "</Object>");
    }

    // The kinds are tried in turn, so a later rate applies only to what the earlier one left. With
    // badAttached 0.2 and subtyped 0.4, 20% are bad references, 0.8 x 0.4 = 32% have a subtype and
    // 48% come from typeGroups().
    ObjectKind chooseKind()
    {
        ObjectKind kind;
        if (random_.chance(p_.badAttached)) {
            kind.type = kViewReferenceKind;
            kind.badAttached = true;
        } else if (random_.chance(p_.subtyped)) {
            const Subtype &subtype = pickWeighted(random_, subtypes());
            kind.type = kSubtypedKind;
            kind.subtype = subtype.guids[random_.below(subtype.guids.size())];
            kind.rule = subtype.rule;
            kind.subtyped = true;
        } else {
            const TypeGroup &group = pickWeighted(random_, typeGroups());
            kind.type = group.guids[random_.below(group.guids.size())];
            kind.tagless = group.tagless;
        }
        // Letter case of the type text: the same GUID, but the walk's exact key tests (subtyped
        // kind, view-reference kind) no longer match.
        if (random_.chance(p_.caseVariants))
            kind.type = lowerAscii(kind.type);
        return kind;
    }

    // The pool ids_ holds only ids made fresh here, so repeats do not make an id likelier to be
    // repeated again. While the pool is empty the two repeat branches are passed over without a
    // draw.
    std::string makeId()
    {
        if (random_.chance(p_.emptyIds))
            return {};
        if (!ids_.empty() && random_.chance(p_.dupIds)) {
            const auto &[high, low] = ids_[random_.below(ids_.size())];
            return guidText(high, low);
        }
        if (!ids_.empty() && random_.chance(p_.caseVariants)) {
            const auto &[high, low] = ids_[random_.below(ids_.size())];
            return lowerAscii(guidText(high, low));
        }
        // high is drawn in its own statement. Two draws among the arguments of one call could be
        // evaluated in either order, and the id would then depend on the compiler.
        const std::uint64_t high = random_.next();
        ids_.emplace_back(high, random_.next());
        return guidText(high, ids_.back().second);
    }

    std::string newGuid()
    {
        const std::uint64_t high = random_.next();
        return guidText(high, random_.next());
    }

    // ---- position ----------------------------------------------------------------------

    void writePosition(int indent, int level, Siblings &siblings)
    {
        // A repeated spot goes through writeSpot() again and may be spelled differently from the
        // first. It is not stored a second time.
        if (!siblings.spots.empty() && random_.chance(p_.dupPos)) {
            writeSpot(indent, siblings.spots[random_.below(siblings.spots.size())]);
            return;
        }
        // Of the 100 values, 0 to 2 write an explicit zero, 3 to 5 nothing, 6 an empty Origin, and
        // the remaining 93 a fresh spot. Only fresh spots are stored for repeats.
        const int r = random_.between(0, 99);
        if (r < 3) {
            line(indent, random_.pick(kZeroSpots));
        } else if (r < 6) {
            // no position element at all: the primitive sits at 0, 0
        } else if (r < 7) {
            line(indent, "<Origin/>");
        } else {
            const Spot spot = level == 0 ? Spot{random_.between(1, 1900), random_.between(1, 1060)}
                                         : Spot{random_.between(-300, 300), random_.between(-300, 300)};
            siblings.spots.push_back(spot);
            writeSpot(indent, spot);
        }
    }

    // Written as Origin or Rect, with or without a fraction: every form truncates to the spot.
    void writeSpot(int indent, Spot spot)
    {
        const std::string x = coordinate(spot.x);
        const std::string y = coordinate(spot.y);
        if (random_.chance(0.65)) {
            line(indent, "<Origin x=\"" + x + "\" y=\"" + y + "\"/>");
            return;
        }
        const std::string width = coordinate(random_.between(10, 300));
        const std::string height = coordinate(random_.between(10, 200));
        line(indent, "<Rect x=\"" + x + "\" y=\"" + y + "\" Width=\"" + width + "\" Height=\"" + height + "\"/>");
    }

    // 15% get a comma and one digit, 15% a point and two digits, the rest no fraction: 12 may
    // become "12,7", "12.34" or "12". Cutting the fraction off gives the whole number back, for
    // negative values as well: "-12,7" is -12.
    std::string coordinate(int whole)
    {
        std::string text = std::to_string(whole);
        const int r = random_.between(0, 99);
        if (r < 15)
            text += "," + std::to_string(random_.between(1, 9));
        else if (r < 30)
            text += "." + std::to_string(random_.between(10, 99));
        return text;
    }

    // ---- tags --------------------------------------------------------------------------

    void writeTags(int indent, const ObjectKind &kind)
    {
        // The second draw is made only for tagless kinds that the first one left tagged. With an
        // untagged rate of 0.05, such a kind has no tag in 0.05 + 0.95 x 0.8 = 81% of cases.
        const bool untagged = random_.chance(p_.untagged) || (kind.tagless && random_.chance(0.8));
        if (untagged) {
            writeNoTag(indent);
            return;
        }
        const std::string text = kind.subtyped ? structuredTag(kind.rule) : renderTag(pickTag(), false);
        if (random_.chance(kind.subtyped ? 0.3 : 0.08)) {
            if (random_.chance(0.5))
                line(indent, "<Tag></Tag>");
            line(indent, "<DSetJSON>" + text + "</DSetJSON>");
        } else {
            line(indent, "<Tag>" + text + "</Tag>");
        }
    }

    void writeNoTag(int indent)
    {
        switch (random_.between(0, 3)) {
        case 0:
            line(indent, "<Tag/>");
            break;
        case 1:
            line(indent, "<Tag></Tag>");
            line(indent, "<DSetJSON/>");
            break;
        default:
            break; // neither element
        }
    }

    // Repeats come from the names made so far. The case variant is only flagged, so the pool never
    // holds the altered spelling.
    TagPick pickTag()
    {
        if (!tags_.empty() && random_.chance(p_.dupTags))
            return {tags_[random_.below(tags_.size())], false};
        if (!tags_.empty() && random_.chance(p_.caseVariants))
            return {tags_[random_.below(tags_.size())], true};
        // A braced list is evaluated from left to right, so these draws have a fixed order, which
        // function arguments would not have.
        const TagName name{nextTagNumber_++, static_cast<std::uint8_t>(random_.below(kDevices.size())),
                           static_cast<std::uint8_t>(random_.below(kSignals.size())),
                           random_.chance(0.15), random_.chance(0.1)};
        tags_.push_back(name);
        return {name, false};
    }

    // DA.Насос12.Работа, with the long or the short tag GUID in front unless bare or forced bare.
    std::string renderTag(const TagPick &pick, bool forceBare)
    {
        std::string text;
        if (!pick.name.bare && !forceBare) {
            // Drawn anew at each use, so a repeated tag can appear once with the long and once
            // with the short GUID.
            text = random_.chance(0.5) ? kLongTagGuid : kShortTagGuid;
            text += '.';
        }
        text += pick.name.variable ? "VAR." : "DA.";
        const auto &device = kDevices[pick.name.device];
        text += pick.caseVariant ? device.second : device.first;
        text += std::to_string(pick.name.number);
        text += '.';
        text += kSignals[pick.name.signal];
        return text;
    }

    std::string structuredTag(TagRule rule)
    {
        // Fields are parted by "|,|" and a field's name from its value by "|:|"; the rule decides
        // which fields hold tags.
        switch (rule) {
        case TagRule::CallSource:
            return callSourceTag();
        case TagRule::Button:
            return "Caption|:|Пуск|,|Extion|:|" + tagList(true) + "|,|Color|:|255";
        case TagRule::Chart:
            return chartTag();
        case TagRule::TagTable: {
            // The list is drawn before the return expression, because the operands of + have no
            // fixed order of evaluation and Rows draws a number too.
            const std::string list = tagList(false);
            return "Tags|:|" + list + "|,|Rows|:|" + std::to_string(random_.between(1, 9));
        }
        case TagRule::Aggregator:
            return "Name|:|Агрегатор|,|Tags|:|" + tagList(true) + "|,|Mode|:|1";
        case TagRule::Other:
        case TagRule::Single:
            break;
        }
        const std::string tag = renderTag(pickTag(), false);
        return "Tag|:|" + tag + "|,|Mode|:|" + std::to_string(random_.between(0, 3));
    }

    std::string callSourceTag()
    {
        std::string text = "Tag1|:|" + renderTag(pickTag(), false);
        if (random_.chance(0.85))
            text += "|,|Tag2|:|" + renderTag(pickTag(), false);
        text += "|,|TagPGU|:|" + renderTag(pickTag(), false);
        return text + "|,|Name|:|Вызов " + std::to_string(random_.between(1, 20));
    }

    std::string chartTag()
    {
        std::string text = "Title|:|График";
        const int fields = random_.between(0, 3);
        for (int i = 0; i < fields; ++i)
            text += "|,|Tag|:|" + renderTag(pickTag(), false);
        return text + "|,|Color|:|" + std::to_string(random_.between(1, 16));
    }

    // Items name=value, some between \| marks (which lets them hold blanks and commas).
    // A filtered list (buttons, aggregators) keeps only DA./VAR. items, so it also gets
    // items that the filter drops.
    std::string tagList(bool filtered)
    {
        const int items = random_.between(0, 4);
        std::string text;
        for (int i = 0; i < items; ++i) {
            if (i > 0)
                text += ',';
            text += listItem(filtered);
        }
        return text;
    }

    std::string listItem(bool filtered)
    {
        std::string name = renderTag(pickTag(), filtered);
        // Neither form starts with DA. or VAR.: one has another prefix, the other is in lower
        // case. The name replaced has already gone through pickTag(), so it stays in the pool and
        // can still turn up elsewhere.
        if (filtered && random_.chance(0.15))
            name = random_.chance(0.5) ? "OPC.Сигнал" + std::to_string(random_.between(1, 99))
                                       : "da.Насос" + std::to_string(random_.between(1, 99)) + ".Пуск";
        const bool quoted = random_.chance(0.6);
        // Without the marks a value must not hold a blank or a comma, so it is a digit or left
        // out.
        if (!quoted)
            return random_.chance(0.5) ? name + "=" + std::to_string(random_.between(0, 9)) : name;
        const std::string value = random_.chance(0.5) ? "Значение " + std::to_string(random_.between(1, 99))
                                                      : std::string("Авто, ручной");
        return "\\|" + name + "=" + value + "\\|";
    }

    // ---- other children ----------------------------------------------------------------

    void writeDecoration(int indent)
    {
        if (random_.chance(0.3)) {
            const std::string word(random_.pick(kLabels));
            line(indent, "<Label>" + word + " " + std::to_string(random_.between(1, 40)) + "</Label>");
        }
        if (random_.chance(0.2))
            line(indent, "<Font color=\"#000000\"><Height>-12</Height><Weight>400</Weight>"
                         "<Charset>204</Charset><FaceName>Arial</FaceName></Font>");
        if (random_.chance(0.2)) {
            line(indent, R"(<Pen width="1" color="#000000"/>)");
            line(indent, R"(<Brush color="#C0C0C0"/>)");
        }
    }

    // View references: the links of a view to its sub-views ride on its first primitives.
    void writeReferences(int indent, const ObjectKind &kind, std::deque<int> *links)
    {
        // Returns before links is touched, so a waiting sub-view is left for the next primitive.
        if (kind.badAttached) {
            writeBadAttached(indent);
            return;
        }
        // links is null for nested primitives, so only those directly on the view take a waiting
        // sub-view. The later branches that name a view can pick any view of the map, the current
        // one included.
        if (links && !links->empty()) {
            writeNotification(indent, viewReference(views_[static_cast<std::size_t>(links->front())].id));
            links->pop_front();
        } else if (random_.chance(0.03)) {
            writeNotification(indent, viewReference(views_[random_.below(views_.size())].id));
        } else if (random_.chance(0.01)) {
            line(indent, R"(<Notification rows="1" cols="1"><Pen>0</Pen></Notification>)");
        } else if (kind.type == kViewReferenceKind && random_.chance(0.3)) {
            line(indent, "<AttachedView>" + views_[random_.below(views_.size())].id + "</AttachedView>");
        }
    }

    std::string viewReference(const std::string &id)
    {
        return random_.chance(p_.caseVariants) ? lowerAscii(id) : id;
    }

    void writeNotification(int indent, const std::string &viewId)
    {
        line(indent, R"(<Notification rows="1" cols="1"><Pen>0</Pen><Brush color="#FFFF00"/></Notification>)");
        line(indent, "<AttachedView>" + viewId + "</AttachedView>");
    }

    void writeBadAttached(int indent)
    {
        const int copies = random_.chance(0.2) ? 2 : 1;
        for (int i = 0; i < copies; ++i)
            line(indent, "<Attached>" + views_[random_.below(views_.size())].id + "</Attached>");
        if (random_.chance(0.3))
            line(indent, "<AttachedView>" + views_[random_.below(views_.size())].id + "</AttachedView>");
    }

    // The script report reads the name between the line's first ">" and the next "<", so the
    // keyword sits in the element name or an attribute and the script name is the text.
    void writeScripts(int indent, int index)
    {
        // A loop, since a primitive may have several scripts: with scriptAt_ 2, 2, 5, primitive 2
        // writes two, 3 and 4 none, and 5 one.
        while (nextScript_ < scriptAt_.size() && scriptAt_[nextScript_] == index) {
            ++nextScript_;
            const std::size_t kind = random_.below(kScriptKeywords.size());
            const std::string_view keyword = kScriptKeywords[kind];
            const std::string name = scriptName(kind);
            if (random_.chance(0.6))
                line(indent, "<" + std::string(keyword) + ">" + name + "</" + std::string(keyword) + ">");
            else
                line(indent, "<Script event=\"" + std::string(keyword) + "\">" + name + "</Script>");
        }
    }

    std::string scriptName(std::size_t kind)
    {
        if (random_.chance(0.05))
            return {};
        std::string name(random_.pick(kScriptBases[kind]));
        name += std::to_string(random_.between(1, 30));
        return random_.chance(p_.caseVariants) ? upperAscii(name) : name;
    }

    void writeChildren(int level, int indent, int &budget)
    {
        // budget must be above 0 here, as a group is written with at least one child.
        const bool group = level < p_.nesting && budget > 0 && random_.chance(level == 0 ? 0.06 : 0.2);
        if (!group) {
            if (random_.chance(0.05))
                line(indent, "<Transformation>" + transformation() + "</Transformation>");
            return;
        }
        if (random_.chance(0.9))
            line(indent, "<Transformation>" + transformation() + "</Transformation>");
        Siblings inner;
        const int count = random_.between(1, std::min(4, budget));
        // budget is checked again because a child may spend it on its own children: with budget 3
        // and count 3, a first child that nests two leaves nothing for the other two rounds.
        for (int i = 0; i < count && budget > 0; ++i)
            writeObject(level + 1, indent, budget, inner, nullptr);
    }

    std::string transformation()
    {
        std::string shift = std::to_string(random_.between(-500, 500));
        shift += ";" + std::to_string(random_.between(-500, 500));
        switch (random_.between(0, 3)) {
        case 0:
            return "0,707;0,707;-0,707;0,707;" + shift;
        case 1:
            return "-1;0;0;1;" + shift;
        default:
            return "1;0;0;1;" + shift;
        }
    }

    // ---- output ------------------------------------------------------------------------

    void line(int indent, std::string_view text)
    {
        out_.append(static_cast<std::size_t>(indent) * 2, ' ');
        out_ += text;
        out_ += p_.crlf ? "\r\n" : "\n";
        // Checked after a whole line, so a piece ends at a line end and may run a little over
        // kFlushSize.
        if (out_.size() >= kFlushSize)
            flush();
    }

    void flush()
    {
        // The sink gets no empty piece. out_ is reused after the call, so a sink must copy what it
        // wants to keep.
        if (!out_.empty())
            sink_(out_);
        out_.clear();
    }

    const MapGenParams &p_;
    const MapSink &sink_;
    Random random_;
    std::string out_;
    std::vector<View> views_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ids_;
    std::vector<TagName> tags_;
    std::uint32_t nextTagNumber_ = 1;
    std::vector<int> scriptAt_;
    std::size_t nextScript_ = 0;
    int objectIndex_ = 0;
};

} // namespace

void writeMap(const MapGenParams &params, const MapSink &sink)
{
    MapGenerator(params, sink).run();
}

std::string generateMap(const MapGenParams &params)
{
    std::string text;
    writeMap(params, [&text](std::string_view piece) { text += piece; });
    return text;
}

MapGenParams randomParams(std::uint64_t seed, int maxPrimitives)
{
    // The seed is mixed with a constant, so the parameters do not come from the same stream of
    // numbers as a map written with this seed directly. The map's own seed is then the first
    // number drawn.
    Random random(seed ^ 0x9E3779B97F4A7C15ULL);
    MapGenParams p;
    // The fields take their draws in turn: one added in the middle changes those after it for
    // existing seeds, one added at the end changes none.
    p.seed = random.next();
    const int top = std::max(0, maxPrimitives);
    // One map in ten has at most 3 primitives, so that empty and tiny maps come up often; a
    // negative maximum counts as 0.
    p.primitives = random.chance(0.1) ? random.between(0, std::min(3, top)) : random.between(0, top);
    // Grows with the map: 80 primitives give 1 to 12 views, no primitives 1 or 2.
    p.views = random.between(1, std::max(1, p.primitives / 8 + 2));
    // Each list of rates contains 0.0, so a feature can be absent from a map altogether, while the
    // highest rates make it common.
    p.dupTags = random.pick(std::array{0.0, 0.02, 0.1, 0.3, 0.7});
    p.dupIds = random.pick(std::array{0.0, 0.02, 0.1, 0.3, 0.7});
    p.dupPos = random.pick(std::array{0.0, 0.05, 0.3, 0.8});
    p.subtyped = random.pick(std::array{0.0, 0.1, 0.4, 1.0});
    p.nesting = random.between(0, 3);
    p.untagged = random.pick(std::array{0.0, 0.05, 0.3, 1.0});
    p.emptyIds = random.pick(std::array{0.0, 0.02, 0.2});
    p.caseVariants = random.pick(std::array{0.0, 0.05, 0.3});
    // 0.0 is listed twice, which leaves about half of the maps without bad references.
    p.badAttached = random.pick(std::array{0.0, 0.0, 0.02, 0.2});
    p.scripts = random.between(0, 8);
    p.crlf = random.chance(0.3);
    p.bom = random.chance(0.3);
    return p;
}

} // namespace mapanalyzer::mapgen
