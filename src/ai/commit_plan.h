// A plan to divide the staged changes into a series of smaller commits. The
// command only proposes: the interface applies a plan itself. A plan is used
// only when it covers exactly the staged paths.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ai/ai_client.h"
#include "core/json.h"
#include "core/json_read.h"

namespace quarn {

inline constexpr std::size_t max_commit_groups = 12;
// The plan sends the staged changes whole; beyond this it is refused before
// any request rather than sent as an unbounded body.
inline constexpr std::size_t max_split_staged_bytes = 512 * 1024;

struct AiCommitGroup {
  std::string message;
  std::string reason;
  std::vector<std::string> files;
  bool operator==(const AiCommitGroup&) const = default;
};

template <>
struct JsonRecord<AiCommitGroup> {
  static constexpr std::string_view name = "AiCommitGroup";
  static constexpr auto fields = std::make_tuple(json_field("message", &AiCommitGroup::message),
                                                 json_field("reason", &AiCommitGroup::reason),
                                                 json_field("files", &AiCommitGroup::files));
};

struct AiCommitPlan {
  std::string summary;
  std::vector<AiCommitGroup> groups;
};

template <>
struct JsonRecord<AiCommitPlan> {
  static constexpr std::string_view name = "AiCommitPlan";
  static constexpr auto fields = std::make_tuple(json_field("summary", &AiCommitPlan::summary),
                                                 json_field("groups", &AiCommitPlan::groups));
};

std::string_view commit_plan_system_prompt();

// The plan of the answer checked against the staged paths: every staged path
// in exactly one group, stray and repeated paths dropped.
std::expected<AiCommitPlan, std::string> process_commit_plan(
    std::string_view answer, const std::vector<std::string>& staged_paths);

// The plan for the staged changes' text and their paths: refused beyond
// max_split_staged_bytes before any request, then the provider resolved,
// asked and its answer checked as process_commit_plan does.
std::expected<AiCommitPlan, std::string> plan_commits(const AiProviderSettings& settings,
                                                      std::string_view staged,
                                                      const std::vector<std::string>& staged_paths,
                                                      const AiServices& services);

}  // namespace quarn
