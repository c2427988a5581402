/*
 * Asks the model to divide the staged changes into commits and accepts the answer only after
 * checking it against the real staged paths. The answer is first read into private wire records,
 * then filtered, counted and rebuilt as the public plan, so nothing reaches the caller as the
 * model sent it without passing these checks. The checking half works without a request and can be
 * called with an answer already at hand. Every refusal is returned as text.
 */
#include "ai/commit_plan.h"

#include <unordered_set>

#include "ai/ai_text.h"
#include "core/text.h"
#include "core/try.h"

namespace quarn {
namespace {

// The answer as read; texts are kept as sent, so a path holding a NUL byte
// is simply not a staged path.
struct AiCommitGroupWire {
  RawText message;
  RawText reason;
  std::vector<RawText> files;
};

struct AiCommitPlanWire {
  RawText summary;
  std::vector<AiCommitGroupWire> groups;
};

}  // namespace

// The unnamed namespace is closed around these specializations because C++ requires them in a
// namespace that encloses the primary template. They must also stand before the first read of the
// wire types.
template <>
struct JsonRecord<AiCommitGroupWire> {
  static constexpr std::string_view name = "AiCommitGroup";
  static constexpr auto fields = std::make_tuple(json_field("message", &AiCommitGroupWire::message),
                                                 json_field("reason", &AiCommitGroupWire::reason),
                                                 json_field("files", &AiCommitGroupWire::files));
};

template <>
struct JsonRecord<AiCommitPlanWire> {
  static constexpr std::string_view name = "AiCommitPlan";
  static constexpr auto fields = std::make_tuple(json_field("summary", &AiCommitPlanWire::summary),
                                                 json_field("groups", &AiCommitPlanWire::groups));
};

namespace {

constexpr AiFlowParameters commit_plan_flow{0.1, 2400, "The model did not return a commit plan."};

constexpr std::string_view commit_plan_prompt =
    "You split staged Git changes into small, logical commits. Return only JSON in this exact "
    "shape: {\"summary\":\"...\",\"groups\":[{\"message\":\"type(scope): "
    "subject\",\"reason\":\"...\",\"files\":[\"path\"]}]}. Every staged file must appear exactly "
    "once. Use only paths from the supplied staged file list. Keep messages in English and use "
    "Conventional Commits. Do not use markdown.";

// The text goes in whole, without truncate_text: a cut diff could hide files that the plan has to
// assign. The size limit is enforced in plan_commits instead.
std::string commit_plan_user_text(std::string_view staged) {
  return "Analyze these staged changes and propose an ordered commit plan:\n\n" +
         std::string(staged);
}

}  // namespace

std::string_view commit_plan_system_prompt() { return commit_plan_prompt; }

std::expected<AiCommitPlan, std::string> process_commit_plan(
    std::string_view answer, const std::vector<std::string>& staged_paths) {
  auto object = reply_json_object(answer);
  if (!object) return std::unexpected("The AI response did not contain a valid commit plan.");
  auto wire = read_ai_record<AiCommitPlanWire>(*object);
  if (!wire) return std::unexpected("Could not process the commit plan: " + wire.error());

  // Groups with a blank message or no files are dropped before counting, so three groups of which
  // one is blank count as two. A path listed only in a dropped group stays unassigned and fails
  // the final check.
  std::vector<AiCommitGroupWire> groups;
  for (AiCommitGroupWire& group : wire->groups) {
    if (trim(group.message.text).empty() || group.files.empty()) continue;
    // Empties the entries of wire->groups, which must not be read after this loop. The summary is
    // not moved and is still used at the end.
    groups.push_back(std::move(group));
  }
  // A single group would be the commit the user already has, so at least two are needed; 12 still
  // pass and 13 are refused.
  if (groups.size() < 2) {
    return std::unexpected("The staged changes do not appear to benefit from splitting.");
  }
  if (groups.size() > max_commit_groups) {
    return std::unexpected("The AI proposed too many commit groups.");
  }

  // As a set it holds each path once, so the closing size comparison counts distinct paths even if
  // the caller lists one twice.
  const std::unordered_set<std::string> staged(staged_paths.begin(), staged_paths.end());
  std::unordered_set<std::string> taken;
  AiCommitPlan plan;
  for (const AiCommitGroupWire& group : groups) {
    AiCommitGroup checked{
        std::string(trim(group.message.text)), std::string(trim(group.reason.text)), {}};
    for (const RawText& path : group.files) {
      // The order of the two tests matters: a stray path fails the first and never enters taken.
      // The first group to name a path keeps it. With a and b staged, the groups [a, x] and [a, b]
      // become [a] and [b].
      if (staged.contains(path.text) && taken.insert(path.text).second) {
        checked.files.push_back(path.text);
      }
    }
    // Reached when a group's paths are all stray or already taken. The groups [a, b] and [b] are
    // refused here although every staged path is covered.
    if (checked.files.empty()) {
      return std::unexpected("The AI returned an empty or duplicate commit group.");
    }
    plan.groups.push_back(std::move(checked));
  }
  // Every taken path is staged, so equal sizes mean equal sets.
  if (taken.size() != staged.size()) {
    // With a, b and c staged and only a and b taken, 2 differs from 3 and the whole plan is
    // refused; no partial plan is returned.
    return std::unexpected("The AI plan did not assign every staged file exactly once.");
  }
  plan.summary = std::string(trim(wire->summary.text));
  return plan;
}

std::expected<AiCommitPlan, std::string> plan_commits(const AiProviderSettings& settings,
                                                      std::string_view staged,
                                                      const std::vector<std::string>& staged_paths,
                                                      const AiServices& services) {
  // Exactly 524288 bytes are still accepted. The test comes before the provider is resolved, so an
  // oversized text is reported even when the settings are unusable.
  if (staged.size() > max_split_staged_bytes) {
    return std::unexpected("The staged changes are too large for a split plan.");
  }
  QUARN_TRY(ResolvedAiProvider provider, resolve_ai_provider(settings, services.endpoints));
  AiPrompt prompt{std::string(commit_plan_prompt), commit_plan_user_text(staged)};
  QUARN_TRY(std::string answer, ask_ai(provider, prompt, commit_plan_flow, services.transport));
  return process_commit_plan(answer, staged_paths);
}

}  // namespace quarn
