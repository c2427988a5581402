// The readers of git's bisect step output and bisect log on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "git/history/bisect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto culprit = quarn::find_first_bad_commit(text);
  if (culprit && culprit->size() > text.size()) __builtin_trap();
  (void)quarn::read_bisect_counts(text);
  return 0;
}
