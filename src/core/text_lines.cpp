/*
 * Cuts text at a separator byte and returns views into the caller's buffer, which must outlive
 * them. The splitters share no state and differ in how they treat empty pieces and the end of the
 * text.
 */
#include "core/text_lines.h"

namespace quarn {

std::vector<std::string_view> split_output_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string_view> split_fields(std::string_view line, char separator,
                                           std::size_t count) {
  std::vector<std::string_view> fields;
  fields.reserve(count);
  std::size_t start = 0;
  bool ended = false;
  // With a count of 3, "a b c d" cut at spaces gives "a", "b" and "c d", while "a b" gives "a",
  // "b" and one empty field from the filling loop below.
  while (fields.size() + 1 < count && !ended) {
    std::size_t end = line.find(separator, start);
    if (end == std::string_view::npos) {
      fields.push_back(line.substr(start));
      ended = true;
    } else {
      fields.push_back(line.substr(start, end - start));
      start = end + 1;
    }
  }
  if (!ended) fields.push_back(line.substr(start));
  while (fields.size() < count) fields.emplace_back();
  return fields;
}

std::vector<std::string_view> split_nul_records(std::string_view output) {
  std::vector<std::string_view> records;
  std::size_t start = 0;
  // A start equal to the size finds nothing and adds no record; the step past the end then stops
  // the loop.
  while (start <= output.size()) {
    std::size_t end = output.find('\0', start);
    if (end == std::string_view::npos) end = output.size();
    if (end > start) records.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return records;
}

std::vector<std::string_view> split_every_field(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    // A separator at the very end leaves start at the size, where substr is still valid and yields
    // the last, empty field.
    fields.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return fields;
}

}  // namespace quarn
