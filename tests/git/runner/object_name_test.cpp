/*
 * Holds one table against both predicates: an object name is exactly 40 or 64 hex digits in either
 * case, and a null name is such a name made of zeros alone.
 */
#include "git/runner/object_name.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

TEST(ObjectName, BothHashLengthsAndNothingElse) {
  const std::string sha1(40, 'a');
  const std::string sha256(64, 'F');
  struct Case {
    const char* name;
    std::string text;
    bool object_name;
    bool null_name;
  };
  // Fifty zeros are neither, so zeros alone do not make a null name; the length must fit too. The
  // NUL case keeps the length at 40, so only the character check can reject it.
  const Case cases[] = {
      {"sha1", sha1, true, false},
      {"sha256_upper_case", sha256, true, false},
      {"sha1_null", std::string(40, '0'), true, true},
      {"sha256_null", std::string(64, '0'), true, true},
      {"one_short", std::string(39, 'a'), false, false},
      {"one_long", std::string(41, 'a'), false, false},
      {"between_the_lengths", std::string(50, '0'), false, false},
      {"empty", "", false, false},
      {"non_hex_letter", sha1.substr(1) + "g", false, false},
      {"space_inside", sha1.substr(0, 20) + " " + sha1.substr(21), false, false},
      {"nul_inside", sha1.substr(1) + std::string(1, '\0'), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_object_name(c.text), c.object_name);
    EXPECT_EQ(is_null_object_name(c.text), c.null_name);
  }
}

}  // namespace
}  // namespace quarn
