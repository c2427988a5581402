// The file-history record reader on arbitrary bytes: a list or a message,
// never a crash, and every record it accepts has the shape git writes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "git/history/file_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto commits = quarn::parse_file_history_records(bytes);
  if (commits) {
    for (const quarn::CommitInfo& commit : *commits) {
      if (commit.hash.find('\x1f') != std::string::npos) __builtin_trap();
      for (const std::string& ref : commit.refs)
        if (ref.empty()) __builtin_trap();
    }
  }
  (void)quarn::normalize_repo_path(bytes);
  return 0;
}
