// The raw listing reader and the batch-answer framing must answer for any
// bytes; every listed file has a path and a new-version slot of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "git/history/commit_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto changes = quarn::parse_raw_changes(bytes);
  if (changes) {
    if (changes->files.size() != changes->new_blobs.size()) std::abort();
    for (const quarn::ChangedFile& file : changes->files) {
      if (file.path.empty()) std::abort();
    }
  }
  if (auto end = quarn::cat_file_answer_end(bytes); end && *end > bytes.size()) std::abort();
  (void)quarn::parse_object_header(bytes);
  return 0;
}
