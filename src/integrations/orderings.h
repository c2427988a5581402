// The case-insensitive orders of the issue side's label and assignee lists:
// full Unicode lower case, then byte order, for a stable sort.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Full Unicode lower-case mapping (not only A-Z); invalid UTF-8 is replaced
// first.
std::string unicode_lower(std::string_view text);

// Label order: by lower-cased name.
template <typename Label>
bool compare_lowercase(const Label& a, const Label& b) {
  return unicode_lower(a.name) < unicode_lower(b.name);
}

// Assignee order: by lower-cased name, then lower-cased user name.
template <typename Assignee>
bool compare_assignee_names(const Assignee& a, const Assignee& b) {
  std::string name_a = unicode_lower(a.name);
  std::string name_b = unicode_lower(b.name);
  if (name_a != name_b) return name_a < name_b;
  return unicode_lower(a.username) < unicode_lower(b.username);
}

}  // namespace quarn
