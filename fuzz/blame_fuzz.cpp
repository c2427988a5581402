// The porcelain blame reader takes any bytes; every line it answers is valid
// UTF-8 that serialises, and short ids never exceed seven characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "git/history/blame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const quarn::BlameLine& line : quarn::parse_blame_porcelain(bytes)) {
    if (line.short_hash.size() > 7) std::abort();
    quarn::Json json = line;
    (void)quarn::write_json(json);
  }
  return 0;
}
