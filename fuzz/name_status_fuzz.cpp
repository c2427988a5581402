// The name-status reader must answer entries or a message for any bytes;
// only renames carry an old path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "git/history/history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto files = quarn::parse_name_status(bytes);
  if (files) {
    for (const quarn::ChangedFile& file : *files) {
      if (file.path.empty()) std::abort();
      if (file.old_path.has_value() != (file.status == quarn::FileStatus::renamed)) std::abort();
    }
  }
  return 0;
}
