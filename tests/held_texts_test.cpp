#include "analysis/ReportTree.h"
#include "analysis/SharedText.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mapanalyzer {
namespace {

// Copies share one text; each still reads it after the others are gone, and comparisons go
// by the characters whatever kind of text stands on the other side.
TEST(SharedText, CopiesOutliveEachOtherAndCompareByCharacters)
{
    SharedText kept;
    {
        const std::string source = "Объект : Этаж 1 : Щит 1";
        SharedText first = source;
        std::vector<SharedText> copies(3, first);
        kept = copies[1];
        EXPECT_EQ(kept.data(), first.data());
    }
    EXPECT_EQ(kept, "Объект : Этаж 1 : Щит 1");
    EXPECT_EQ(kept, std::string("Объект : Этаж 1 : Щит 1"));
    EXPECT_EQ(kept, SharedText(std::string_view("Объект : Этаж 1 : Щит 1")));
    EXPECT_FALSE(kept == "Объект");
    EXPECT_EQ("id " + kept, "id Объект : Этаж 1 : Щит 1");

    SharedText moved = std::move(kept);
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(SharedText(""), SharedText());
    EXPECT_EQ(SharedText("").view(), "");
    EXPECT_LT(SharedText("a"), SharedText("b"));
}

// Copies made and dropped on several threads at once leave the text whole.
TEST(SharedText, CopiesOnSeveralThreadsKeepTheTextWhole)
{
    const SharedText text = "DA.Лифт1.Пуск";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&text] {
            for (int i = 0; i < 100000; ++i) {
                SharedText copy = text;
                ASSERT_EQ(copy.size(), text.size());
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(text, "DA.Лифт1.Пуск");
}

// A tree's texts across its storage blocks, one longer than a block, a text replaced, and a
// copy that outlives the tree it was taken from.
TEST(ReportTree, TextsReadBackAcrossBlocksReplacementsAndCopies)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 40000; ++i)
        texts.push_back("Вид " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x'));
    texts.push_back(std::string(3u << 20, 'L'));
    texts.push_back("");

    ReportTree copy;
    {
        ReportTree tree;
        for (const std::string &text : texts)
            tree.appendChild(ReportTree::kNone, text);
        tree.setText(3, "Переговорные устройства - 2");
        texts[2] = "Переговорные устройства - 2";
        copy = tree;
    }
    ASSERT_EQ(copy.size(), texts.size());
    for (ReportTree::NodeId n = 1; n <= copy.size(); ++n)
        ASSERT_EQ(copy.text(n), texts[n - 1]) << "node " << n;
}

} // namespace
} // namespace mapanalyzer
