#include "map/LocaleCollator.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

namespace mapanalyzer {
namespace {

struct CollationCase {
    const char *a;
    const char *b;
    bool equal;
};

const CollationCase kCases[] = {
    {"Alpha", "ALPHA", true},
    {"Ж", "ж", true},
    {"ПриМер", "пРИмЕР", true},
    {"е", "ё", false}, // a different letter, not a case variant
    {"Alpha", "Alpha2", false},
    {"", "", true},
    {"", "a", false},
};

// The tests run under LC_ALL=C.UTF-8, so the default collator exercises the C-locale fallback.
class LocaleCollatorTest : public ::testing::TestWithParam<QLocale> {};

TEST_P(LocaleCollatorTest, IgnoresLetterCaseOnly)
{
    const LocaleCollator collator(GetParam());
    for (const CollationCase &c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(collator.equal(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.equal);
        EXPECT_EQ(collator.equal(c.a, c.b), c.equal); // the UTF-8 overload agrees
    }
}

TEST_P(LocaleCollatorTest, OrdersByLettersNotCodeUnits)
{
    const LocaleCollator collator(GetParam());
    // A code-unit compare puts every upper-case letter before every lower-case one.
    EXPECT_LT(collator.compare(QStringLiteral("apple"), QStringLiteral("Banana")), 0);
    EXPECT_GT(collator.compare("Banana", "apple"), 0);
    // Code units put "ё" after "я"; collation puts it with "е".
    EXPECT_LT(collator.compare("ёж", "ель"), 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleCollatorTest,
                         ::testing::Values(QLocale::system(), QLocale::c(),
                                           QLocale(QLocale::Russian, QLocale::Russia)));

TEST(LocaleCollator, CLocaleGetsUnicodeDefaultCollation)
{
    EXPECT_EQ(LocaleCollator(QLocale::c()).locale(), QLocale(QLocale::English, QLocale::UnitedStates));
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    EXPECT_EQ(LocaleCollator(russian).locale(), russian);
}

// Each system keeps the order its users know. ICU (Linux) weighs a hyphen like a letter before
// "a"; the Windows API, which Qt compares with there, almost ignores it.
TEST(LocaleCollator, HyphenOrderIsThePlatformsOwn)
{
    const LocaleCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    QStringList names{"ab", "a-b", "aa"};
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
#ifdef Q_OS_WIN
    EXPECT_EQ(names, QStringList({"aa", "ab", "a-b"}));
#else
    EXPECT_EQ(names, QStringList({"a-b", "aa", "ab"}));
#endif
}

} // namespace
} // namespace mapanalyzer
