#include "core/words.h"

#include <algorithm>
#include <limits>

#include "core/text.h"

namespace quarn {
namespace {

// Length of the UTF-8 sequence that starts with `lead`; a stray byte counts 1.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Length of the white-space character at `at`, or 0. A character is white
// space exactly when `trim` removes it, so both agree on the set.
std::size_t space_length(std::string_view text, std::size_t at) {
  std::size_t length = sequence_length(static_cast<unsigned char>(text[at]));
  if (at + length > text.size()) length = 1;
  return trim(text.substr(at, length)).empty() ? length : 0;
}

}  // namespace

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  std::size_t start = std::string_view::npos;
  while (at < text.size()) {
    std::size_t space = space_length(text, at);
    if (space > 0) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
      at += space;
      continue;
    }
    if (start == std::string_view::npos) start = at;
    at += sequence_length(static_cast<unsigned char>(text[at]));
  }
  if (start != std::string_view::npos && start < text.size())
    words.push_back(text.substr(start, std::min(at, text.size()) - start));
  return words;
}

bool contains_white_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (space_length(text, at) > 0) return true;
    at += sequence_length(static_cast<unsigned char>(text[at]));
  }
  return false;
}

std::optional<std::uint32_t> parse_unsigned_word(std::string_view word) {
  if (word.starts_with('+')) word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace quarn
