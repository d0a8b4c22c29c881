/*
 * Checks, with tables of input and expected output, how tag names are cut out of a primitive's
 * text by a rule chosen from its subtype, and how the helpers for splitting lists, cutting at
 * separators and shortening a GUID behave. In the texts "|:|" follows a field name and "|,|" ends
 * its value, while \| stands for a quote inside a list. The extraction rows each run as a test of
 * their own; the other tables are looped over inside one test.
 */
#include "analysis/TagExtraction.h"
#include "analysis/TagGuid.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using Tags = std::vector<std::string>;

constexpr const char *kCallSource = "A967DC83-AB0A-4356-ADC7-57B62EE8E696";  // rule 1
constexpr const char *kButton = "02DE0A10-E711-45A1-9581-A25E2529CD71";      // rule 2
constexpr const char *kChart = "72D1527F-9A29-4370-AC3D-E9C8D8089D2E";       // rule 3
constexpr const char *kTagTable = "FDA9003E-B1D4-41B4-A394-58BB8B8E34F3";    // rule 4
constexpr const char *kAggregator = "42C10921-C713-4C58-B95F-D9A6CB608ACB";  // rule 5
constexpr const char *kTextField = "3EF18F3D-CEA0-415E-8710-689969142D83";   // any other subtype

struct ExtractionCase {
    const char *subtype;
    const char *text;
    Tags expected;
};

// gtest shows a case by this in test listings and failures.
void PrintTo(const ExtractionCase &c, std::ostream *os) { *os << c.subtype << " " << c.text; }

// {} means no tags and {""} one empty tag. Rule 1 keeps its three places and searches onward from
// the last field: in "Tag1|:|A|,|TagPGU|:|C" the missing Tag2 uses up the text, so C is lost too,
// while a Tag2 with an empty value leaves C in reach. Rule 2 compares prefixes with case, so
// "da.X" is dropped, but a bare "DA." passes. Rule 6 finds "Tag|:|" inside "MainTag|:|X" as well,
// hence X and not the later Y.
const ExtractionCase kExtractionCases[] = {
    // rule 1: exactly three entries
    {kCallSource, "Tag1|:|DA.Вызов.Кн1|,|Tag2|:|DA.Вызов.Кн2|,|TagPGU|:|DA.ПГУ.3",
     {"DA.Вызов.Кн1", "DA.Вызов.Кн2", "DA.ПГУ.3"}},
    {kCallSource, "Tag1|:|A|,|TagPGU|:|C", {"A", "", ""}},
    {kCallSource, "", {"", "", ""}},
    {kCallSource, "Tag2|:|B|,|Tag1|:|A|,|TagPGU|:|C", {"A", "", ""}},
    {kCallSource, "Tag1|:|A|,|Tag2|:||,|TagPGU|:|C", {"A", "", "C"}},
    // rule 2: DA. and VAR. items of the Extion list, name parts
    {kButton, "Extion|:|\\|DA.Насос1.Пуск=1\\|,\\|VAR.Режим=Авто\\|,\\|OPC.X=2\\||,|Caption|:|Пуск",
     {"DA.Насос1.Пуск", "VAR.Режим"}},
    {kButton, "Extion|:|\\|da.X=1\\|,\\|DA.\\||,|", {"DA."}},
    {kButton, "Extion|:|DA.A=1,VAR.B=2,X.C=3", {"DA.A", "VAR.B"}},
    {kButton, "Caption|:|DA.A=1", {}},
    {kButton, "", {}},
    // rule 3: up to three non-empty Tag values, each searched after the one before
    {kChart, "Tag|:|DA.T1|,|Tag|:|DA.T2|,|Color|:|8", {"DA.T1", "DA.T2"}},
    {kChart, "Tag|:||,|Tag|:|B", {"B"}},
    {kChart, "Tag|:|a|,|Tag|:|b|,|Tag|:|c|,|Tag|:|d", {"a", "b", "c"}},
    {kChart, "", {}},
    // rule 4: name part of every item, no filter
    {kTagTable, "Tags|:|\\|DA.Котёл.T=Температура котла\\|,\\|Давление\\||,|Rows|:|2", {"DA.Котёл.T", "Давление"}},
    {kTagTable, "Tags|:|DA.A=1, DA.B=x y|,|", {"DA.A", "DA.B", "y"}},
    {kTagTable, "Tags|:|a,,b", {"a", "", "b"}},
    {kTagTable, "Tags|:|a,", {"a", ""}},
    {kTagTable, "", {}},
    // rule 5: as rule 2 after Tags
    {kAggregator, "Tags|:|\\|DA.X=1\\|,\\|OPC.Y=2\\|,VAR.Z|,|Extion|:|DA.Q", {"DA.X", "VAR.Z"}},
    {kAggregator, "Extion|:|DA.A=1", {}},
    {kAggregator, "", {}},
    // rule 6: one entry
    {kTextField, "Tag|:|DA.Свет.Зал|,|Mode|:|1", {"DA.Свет.Зал"}},
    {kTextField, "", {""}},
    {kTextField, "MainTag|:|X|,|Tag|:|Y", {"X"}},
    {kTextField, "Tag|:|Z", {"Z"}},
    {kTextField, "DA.Plain", {""}},
    // subtypes compare exactly: lower case takes rule 6
    {"a967dc83-ab0a-4356-adc7-57b62ee8e696", "Tag1|:|A|,|Tag|:|B", {"B"}},
};

class SubtypeRules : public testing::TestWithParam<ExtractionCase> {};

TEST_P(SubtypeRules, CutTheEntries)
{
    const ExtractionCase &c = GetParam();
    EXPECT_EQ(extractSubtypeTags(c.subtype, c.text), c.expected) << c.subtype << " / " << c.text;
}

// No name generator is given, so gtest numbers the cases from 0 and a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, SubtypeRules, testing::ValuesIn(kExtractionCases));

struct SplitCase {
    const char *text;
    Tags items;
};

TEST(splitList, Items)
{
    // Blanks and control characters separate items as commas do. A final comma adds an empty item
    // unless a blank follows it: "a," gives two items, "a,\t" one. A quote opens only at the start
    // of an item; within it a doubled quote is one quote character, an unclosed one runs to the
    // end, and after the closing one a new item starts even without a comma. The literal "a\x01"
    // "b" is in two pieces because the hex escape would take the b as a digit.
    const SplitCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"a", {"a"}},
        {"a,b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"a,\t", {"a"}},
        {" a , b ", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"a\x01" "b", {"a", "b"}},
        {"\\|x, y\\|,z", {"x, y", "z"}},
        {"\\|he said \\|\\|hi\\|\\|\\|", {"he said \"hi\""}},
        {"\\|a\\|\\|b\\|", {"a\"b"}},
        {"\\|\\|", {""}},
        {"\\|unterminated, still", {"unterminated, still"}},
        {"\\|a\\|b", {"a", "b"}},
        {"\\|a\\| ,b", {"a", "b"}},
        {"x\\|y", {"x\"y"}},
        {"\\", {"\\"}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(splitList(c.text), c.items) << "'" << c.text << "'";
}

TEST(splitList, CutAndNamePart)
{
    // Cut() returns the part before the separator and moves the view past it. When the separator
    // is absent it returns the whole rest and leaves the view empty, so a further call gives an
    // empty part.
    std::string_view input = "a|b|c";
    EXPECT_EQ(Cut(input, "|"), "a");
    EXPECT_EQ(input, "b|c");
    EXPECT_EQ(Cut(input, "|,|"), "b|c");
    EXPECT_EQ(input, "");
    EXPECT_EQ(Cut(input, "|"), "");

    // Only the first "=" counts, and without one the whole item is the name.
    EXPECT_EQ(namePart("DA.A=1=2"), "DA.A");
    EXPECT_EQ(namePart("NoValue"), "NoValue");
    EXPECT_EQ(namePart("=x"), "");
}

TEST(TagGuid, CollapseAndExpand)
{
    // The GUID that "{...}" stands for. expandTagGuid() gets nothing but the short text, so it can
    // restore this value and no other.
    const std::string longForm = "{188D08EC-72CB-425B-8EA8-EE2308736440}";
    struct Case {
        std::string longText;
        std::string shortText;
    } cases[] = {
        {longForm + ".DA.Pump1", "{...}.DA.Pump1"},
        {longForm + longForm, "{...}{...}"},
        {"DA." + longForm + ".x", "DA.{...}.x"},
        {"", ""},
        {"DA.Plain", "DA.Plain"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(collapseTagGuid(c.longText), c.shortText);
        EXPECT_EQ(expandTagGuid(c.shortText), c.longText);
        EXPECT_EQ(collapseTagGuid(c.shortText), c.shortText) << "the short form stays";
    }
    EXPECT_EQ(collapseTagGuid("{188d08ec-72cb-425b-8ea8-ee2308736440}.A"), "{188d08ec-72cb-425b-8ea8-ee2308736440}.A")
        << "case-sensitive";
    // Four dots are not the short form, so nothing is expanded.
    EXPECT_EQ(expandTagGuid("{....}"), "{....}");
}

} // namespace
} // namespace mapanalyzer
