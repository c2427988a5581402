// The readers of an AI service's answers, and the reply helpers, on
// arbitrary text: they refuse or read it, and what they keep holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ai/ai_client.h"
#include "ai/ai_text.h"
#include "ai/commit_plan.h"
#include "ai/pull_request_draft.h"
#include "ai/review.h"

// Passes the same input to each reader in turn and traps when a result breaks its bound, which the
// fuzzer sees as a crash. Refused input is fine; only accepted results are checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (quarn::clean_ai_text(text).size() > text.size()) __builtin_trap();
  (void)quarn::looks_like_diff(text);
  // The marker comes on top of the limit, so a cut text may hold 7 bytes plus the marker.
  if (quarn::truncate_text(text, 7).size() > 7 + quarn::truncation_marker.size()) __builtin_trap();
  (void)quarn::read_openai_response(text);
  (void)quarn::read_anthropic_response(text);
  if (auto review = quarn::process_ai_review(text)) {
    if (review->findings.size() > quarn::max_review_findings) __builtin_trap();
  }
  const std::vector<std::string> staged{"a", "b"};
  if (auto plan = quarn::process_commit_plan(text, staged)) {
    std::size_t paths = 0;
    for (const auto& group : plan->groups) paths += group.files.size();
    // A plan must account for both staged paths: leaving out "b" would give 1, and listing it
    // twice 3.
    if (paths != staged.size()) __builtin_trap();
  }
  if (auto draft = quarn::parse_pull_request_draft(text)) {
    if (draft->title.empty() || draft->description.empty()) __builtin_trap();
  }
  return 0;
}
