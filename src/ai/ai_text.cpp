/*
 * Pure string helpers around model text: they strip wrapping from replies, spot a reply that
 * merely echoes a diff, cut input to a budget and locate a JSON object. They hold no state.
 */
#include "ai/ai_text.h"

#include <array>

#include "core/text.h"

namespace quarn {
namespace {

constexpr std::string_view fence = "```";

bool starts_with_quote_pair(std::string_view text) {
  // The size test keeps a lone quotation mark from counting as both ends, which would make size()
  // - 2 wrap around in clean_ai_text.
  return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

}  // namespace

std::string clean_ai_text(std::string_view reply) {
  std::string_view text = trim(reply);
  if (text.starts_with(fence)) {
    std::size_t line_end = text.find('\n');
    if (line_end != std::string_view::npos) {
      // Drops the whole opening line, language tag included: "```text\nFix bug\n```" becomes "Fix
      // bug".
      text = text.substr(line_end + 1);
      while (text.ends_with(fence)) text.remove_suffix(fence.size());
    } else {
      while (!text.empty() && text.front() == '`') text.remove_prefix(1);
      while (!text.empty() && text.back() == '`') text.remove_suffix(1);
    }
    text = trim(text);
  }
  text = trim(text);
  if (starts_with_quote_pair(text)) text = trim(text.substr(1, text.size() - 2));
  return std::string(text);
}

bool looks_like_diff(std::string_view reply) {
  constexpr std::array<std::string_view, 5> diff_words{
      "diff --git", "staged files:", "staged changes:", "diff stat:", "detailed diff:"};
  // The listed words must stay lower case to match.
  const std::string lowered = ascii_lower(reply);
  for (std::string_view word : diff_words) {
    if (lowered.find(word) != std::string::npos) return true;
  }
  // A hunk header at the start of any line; a carriage return before the
  // line feed cannot change what a line begins with.
  std::size_t line_start = 0;
  while (line_start < reply.size()) {
    if (reply.substr(line_start).starts_with("@@ ")) return true;
    std::size_t line_end = reply.find('\n', line_start);
    if (line_end == std::string_view::npos) break;
    line_start = line_end + 1;
  }
  return false;
}

std::string truncate_text(std::string_view text, std::size_t budget) {
  // The budget counts bytes, and the marker comes on top of it.
  if (text.size() <= budget) return std::string(text);
  std::string answer(utf8_prefix(text, budget));
  answer += truncation_marker;
  return answer;
}

std::string trimmed_lower(std::string_view word) { return ascii_lower(trim(word)); }

// The result is a view into reply, which must outlive it. It spans the first "{" to the last "}"
// without checking the JSON between; a tag such as "json" before the brace falls away.
std::optional<std::string_view> reply_json_object(std::string_view reply) {
  std::string_view text = trim(reply);
  while (!text.empty() && text.front() == '`') text.remove_prefix(1);
  while (!text.empty() && text.back() == '`') text.remove_suffix(1);
  text = trim(text);
  std::size_t open = text.find('{');
  std::size_t close = text.rfind('}');
  // Covers braces in the wrong order, as in "} {".
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  return text.substr(open, close - open + 1);
}

}  // namespace quarn
