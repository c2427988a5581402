/*
 * Checks that command names are unique, 4 to 36 characters long and made only of lowercase letters
 * and underscores.
 */
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace quarn {
namespace {

TEST(CommandTable, NamesAreUniqueSnakeCase) {
  std::set<std::string_view> seen;
  for (const CommandEntry& entry : command_table()) {
    // The insert reports false for a repeated name.
    EXPECT_TRUE(seen.insert(entry.name).second) << entry.name;
    EXPECT_GE(entry.name.size(), 4u);
    EXPECT_LE(entry.name.size(), 36u);
    for (char c : entry.name) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << entry.name;
  }
}

}  // namespace
}  // namespace quarn
