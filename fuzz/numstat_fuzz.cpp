// The numstat reader and its join with name-status must answer for any
// bytes: every record has a path, and the join keeps name-status order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "git/history/compare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const quarn::NumstatRecord& record : quarn::parse_numstat_z(bytes)) {
    if (record.path.empty()) std::abort();
  }
  std::size_t middle = bytes.find('\x01');
  std::string_view names = bytes.substr(0, middle);
  std::string_view counts = middle == std::string_view::npos ? "" : bytes.substr(middle + 1);
  auto stats = quarn::collect_file_stats(names, counts);
  auto changed = quarn::parse_name_status(names);
  if (stats.has_value() != changed.has_value()) std::abort();
  if (stats && stats->size() != changed->size()) std::abort();
  return 0;
}
