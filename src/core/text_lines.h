// Splitting git's line- and field-oriented output.
#pragma once

#include <string_view>
#include <vector>

namespace quarn {

// Lines cut at "\n", a "\r" right before it removed; a last line without
// "\n" counts, an empty remainder after the final "\n" does not.
std::vector<std::string_view> split_output_lines(std::string_view text);

// Exactly `count` fields cut at the first `count - 1` separators; missing
// fields are empty and the last field keeps any further separators.
std::vector<std::string_view> split_fields(std::string_view line, char separator,
                                           std::size_t count);

// Every field between separators, empty ones included; text without a
// separator is one field.
std::vector<std::string_view> split_every_field(std::string_view text, char separator);

// Records cut at NUL bytes, empty ones skipped.
std::vector<std::string_view> split_nul_records(std::string_view output);

}  // namespace quarn
