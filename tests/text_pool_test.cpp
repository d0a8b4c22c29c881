#include "analysis/TextPool.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace mapanalyzer {
namespace {

// Texts of every size, the block edges and a text larger than a block among them, read back
// exactly, with one id per distinct text, before and after the pool has moved.
TEST(TextPool, TextsReadBackExactlyAcrossBlocksAndMoves)
{
    std::vector<std::string> texts;
    for (std::size_t size : {1u, 15u, 16u, 37u, 4000u, 65535u, 65536u, 65537u, 200000u})
        texts.push_back(std::string(size, static_cast<char>('a' + texts.size())));
    for (int i = 0; i < 5000; ++i)
        texts.push_back("{" + std::to_string(i * 7919) + "-ObjectID}");

    TextPool pool;
    std::vector<TextPool::Id> ids;
    for (const std::string &text : texts)
        ids.push_back(pool.intern(text));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(pool.intern(texts[i]), ids[i]) << "text " << i;
        ASSERT_EQ(pool.text(ids[i]), texts[i]) << "text " << i;
    }
    EXPECT_EQ(pool.intern(""), TextPool::kEmpty);
    EXPECT_EQ(pool.text(TextPool::kEmpty), "");
    EXPECT_EQ(pool.size(), texts.size() + 1);

    const std::string_view before = pool.text(ids.back());
    TextPool moved = std::move(pool);
    EXPECT_EQ(moved.text(ids.back()).data(), before.data()) << "a text stays where it was stored";
    for (std::size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(moved.text(ids[i]), texts[i]) << "text " << i;
}

} // namespace
} // namespace mapanalyzer
