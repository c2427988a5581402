/*
 * Tests text for the shape of a full object name, by length first and then by characters.
 */
#include "git/runner/object_name.h"

#include <algorithm>

#include "core/text.h"

namespace quarn {
namespace {

// Keeps out empty text, for which all_of alone would be true.
bool has_object_name_length(std::string_view text) {
  return text.size() == 40 || text.size() == 64;
}

}  // namespace

bool is_object_name(std::string_view text) {
  return has_object_name_length(text) && std::all_of(text.begin(), text.end(), is_hex_digit);
}

bool is_null_object_name(std::string_view text) {
  return has_object_name_length(text) &&
         std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; });
}

}  // namespace quarn
