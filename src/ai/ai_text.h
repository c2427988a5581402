// Text helpers shared by every AI flow: tidying a model's reply, telling a
// reply that merely echoes the diff from a message, and cutting a prompt's
// changes to a byte budget.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// Appended to a text cut by truncate_text; comes on top of the budget.
inline constexpr std::string_view truncation_marker = "\n\n[... diff truncated ...]";

// The reply without a surrounding code fence (its first line, language tag
// included, goes) and without one pair of wrapping double quotes; trimmed.
std::string clean_ai_text(std::string_view reply);

// Whether the reply is a diff, or a summary of one, instead of a message.
bool looks_like_diff(std::string_view reply);

// The text unchanged when it fits `budget` bytes; otherwise its longest
// prefix that fits and ends where a character begins, plus the marker.
std::string truncate_text(std::string_view text, std::size_t budget);

// Lower-cases A-Z only, after trimming Unicode white space: how the model's
// risk and severity words are compared.
std::string trimmed_lower(std::string_view word);

// The JSON object the review and split flows look for in a reply: the reply
// trimmed, stripped of backticks at both ends and trimmed again, then from
// its first "{" through its last "}"; nothing when there is no such pair.
std::optional<std::string_view> reply_json_object(std::string_view reply);

}  // namespace quarn
