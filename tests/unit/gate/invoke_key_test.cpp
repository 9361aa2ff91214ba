/*
 * Draws 100 keys from new_invoke_key and expects each to be 32 lower-case hex digits, with no two
 * alike.
 */
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "shell/invoke_key.h"

namespace shell {
namespace {

TEST(InvokeKey, EachKeyIsNewAndOf32LowerCaseHexDigits) {
  std::set<std::string> keys;
  for (int i = 0; i < 100; ++i) {
    Result<std::string> key = new_invoke_key();
    ASSERT_TRUE(key) << key.error().text;
    EXPECT_TRUE(std::regex_match(*key, std::regex("[0-9a-f]{32}"))) << *key;
    keys.insert(*key);
  }
  EXPECT_EQ(keys.size(), 100u);
}

} // namespace
} // namespace shell
