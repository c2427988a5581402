// The diff walk and line finders of code search on arbitrary text: the
// first input byte picks the case rule and splits needle from diff.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "git/history/code_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  bool case_sensitive = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t split = rest.find('\0');
  std::string_view needle = rest.substr(0, split);
  std::string_view text = split == std::string_view::npos ? rest : rest.substr(split + 1);

  auto line = quarn::find_added_line(text, needle, case_sensitive, {});
  if (line && *line && (*line)->number == 0) __builtin_trap();
  if (!needle.empty() && quarn::count_occurrences(text, needle, case_sensitive) > 0) {
    quarn::DiffLine found = quarn::find_line_in_text(text, needle, case_sensitive);
    if (found.number == 0 || found.text.find('\n') != std::string::npos) __builtin_trap();
  }
  (void)quarn::format_match_line(text);
  (void)quarn::search_needle(text);
  return 0;
}
