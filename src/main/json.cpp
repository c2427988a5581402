#include "main/json.h"

namespace quarn {

std::string write_json(const Json& value) {
  std::string text;
  text.reserve(128);
  nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(text), ' ',
                                                Json::error_handler_t::replace);
  serializer.dump(value, false, false, 0);
  return text;
}

}  // namespace quarn
