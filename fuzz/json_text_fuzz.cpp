// Reading records from arbitrary JSON text must answer a value or a message,
// never crash or hang, and positions must stay inside the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_read.h"

namespace {
struct Sample {
  std::string name;
  std::optional<std::uint32_t> count;
  std::vector<std::string> tags;
};
}  // namespace

template <>
struct quarn::JsonRecord<Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields =
      std::make_tuple(json_field("name", &Sample::name), json_field("count", &Sample::count),
                      json_field("tags", &Sample::tags));
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto sample = quarn::read_json_text<Sample>(text);
  auto list = quarn::read_json_text<std::vector<Sample>>(text);
  return (sample.has_value() ? 1 : 0) + (list.has_value() ? 1 : 0) > 2 ? 1 : 0;
}
