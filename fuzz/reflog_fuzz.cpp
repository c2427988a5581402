// The reflog reader must answer entries or its one message for any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "git/history/reflog.h"
#include "git/runner/object_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto entries = quarn::parse_reflog(bytes);
  if (entries) {
    for (const quarn::ReflogEntry& entry : *entries) {
      if (!quarn::is_object_name(entry.hash)) std::abort();
    }
  } else if (entries.error() != "Git returned an unexpected reflog record.") {
    std::abort();
  }
  return 0;
}
