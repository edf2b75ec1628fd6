// A connection's prepared statements: found by their text wherever the text lies, and never
// taken by another text that comes to lie where it lay.
#include "server/store/StatementCache.h"

#include <gtest/gtest.h>

#include <string>

namespace sabora::test {
namespace {

TEST(StatementCacheTest, ATextFindsItsStatementAtAnyAddressAndNoOtherTextTakesIt) {
    server::StatementCache<int> cache;
    const std::string first = "SELECT 1";
    EXPECT_EQ(cache.find(first), nullptr);
    cache.add(first, 1);
    ASSERT_NE(cache.find(first), nullptr);
    EXPECT_EQ(*cache.find(first), 1);
    const std::string copy = first; // the same text elsewhere
    ASSERT_NE(cache.find(copy), nullptr);
    EXPECT_EQ(*cache.find(copy), 1);

    // A text built at run time, rewritten in place: the same address, another statement.
    std::string built = "SELECT 2";
    EXPECT_EQ(cache.find(built), nullptr);
    cache.add(built, 2);
    EXPECT_EQ(*cache.find(built), 2);
    built[7] = '1';
    ASSERT_NE(cache.find(built), nullptr);
    EXPECT_EQ(*cache.find(built), 1);
    built[7] = '3';
    EXPECT_EQ(cache.find(built), nullptr);
    EXPECT_EQ(cache.size(), 2U);
}

} // namespace
} // namespace sabora::test
