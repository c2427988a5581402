/*
 * Has the model review the staged diff and turns its JSON answer into a bounded, ordered result.
 * The answer passes from raw text to a wire record to normalized findings, which are then sorted
 * by severity and cut to a maximum. Loose wording from the model is mapped to fixed values rather
 * than refused, while an answer without a readable JSON object is an error. Building the prompt
 * and processing an answer both work without a request.
 */
#include "ai/review.h"

#include <algorithm>

#include "ai/ai_text.h"
#include "core/text.h"
#include "core/try.h"

namespace quarn {
namespace {

constexpr AiFlowParameters review_flow{0.1, 2400, "The model did not return a review."};

constexpr std::string_view review_prompt =
    "You are a senior software engineer performing a focused pre-commit review.\n"
    "Review only the supplied staged Git diff. Look for concrete correctness bugs, security "
    "issues,\n"
    "data loss, regressions, broken edge cases, unsafe error handling, and meaningful performance "
    "or\n"
    "maintainability risks. Do not report formatting preferences or speculative nitpicks.\n"
    "\n"
    "Return ONLY valid JSON with this exact shape:\n"
    "{\"summary\":\"one concise overall "
    "assessment\",\"risk\":\"low|medium|high\",\"findings\":[{\"severity\":\"critical|warning|"
    "info\",\"title\":\"short title\",\"description\":\"clear evidence and "
    "impact\",\"file\":\"path or null\",\"line\":123,\"suggestion\":\"specific safe next "
    "step\"}]}\n"
    "\n"
    "Use the new-file line number from the diff when it is known; otherwise use null. Use null for "
    "file\n"
    "when the issue is repository-wide. Maximum 12 findings, ordered critical then warning then "
    "info.\n"
    "If no actionable issue exists, return an empty findings array and risk low. Never use "
    "markdown,\n"
    "code fences, commentary outside the JSON, or claim that tests were executed.";

// Case and surrounding white space do not matter, so " HIGH " is high. Any other word, including
// an empty one, becomes low instead of failing the review.
AiReviewRisk map_risk(std::string_view word) {
  const std::string lowered = trimmed_lower(word);
  if (lowered == "medium") return AiReviewRisk::medium;
  if (lowered == "high") return AiReviewRisk::high;
  return AiReviewRisk::low;
}

// Accepts near synonyms besides the three words the prompt asks for: "Error" becomes critical and
// "medium" becomes warning. Whatever is not recognized becomes info, so the finding is kept at the
// lowest rank.
AiReviewSeverity map_severity(std::string_view word) {
  const std::string lowered = trimmed_lower(word);
  if (lowered == "critical" || lowered == "high" || lowered == "error") {
    return AiReviewSeverity::critical;
  }
  if (lowered == "warning" || lowered == "warn" || lowered == "medium") {
    return AiReviewSeverity::warning;
  }
  return AiReviewSeverity::info;
}

}  // namespace

std::string_view review_system_prompt() { return review_prompt; }

std::expected<AiPrompt, std::string> build_review_prompt(std::string_view staged) {
  // Blank text is refused here, before a request could be made. Text that passes is sent
  // untrimmed, cut only by the budget.
  if (trim(staged).empty()) return std::unexpected("No staged changes available for review.");
  return AiPrompt{std::string(review_prompt),
                  "Staged diff to review:\n" + truncate_text(staged, review_budget)};
}

// Title and description are the two required parts: when either is blank the finding is dropped.
// The remaining fields fall back to a default or stay empty.
std::optional<AiReviewFinding> normalize_review_finding(const AiReviewWireFinding& finding) {
  std::string_view title = trim(finding.title.text);
  std::string_view description = trim(finding.description.text);
  if (title.empty() || description.empty()) return std::nullopt;
  AiReviewFinding normal;
  normal.severity = map_severity(finding.severity.text);
  normal.title = std::string(title);
  normal.description = std::string(description);
  // A blank path counts as no file. Trimming is only for the test, so a real path is stored
  // exactly as sent, spaces included.
  if (finding.file && !trim(finding.file->text).empty()) normal.file = finding.file->text;
  // Copied as read, without a check against the diff or against whether a file is set.
  normal.line = finding.line;
  normal.suggestion = std::string(trim(finding.suggestion.text));
  return normal;
}

std::expected<AiReviewResult, std::string> process_ai_review(std::string_view answer) {
  auto object = reply_json_object(answer);
  if (!object) return std::unexpected("The AI review did not contain valid JSON.");
  auto wire = read_ai_record<AiReviewWireResult>(*object);
  if (!wire) return std::unexpected("Could not process the AI review: " + wire.error());
  AiReviewResult result;
  result.risk = map_risk(wire->risk.text);
  for (const AiReviewWireFinding& finding : wire->findings) {
    // A finding that normalizes to nothing is skipped without an error, so one incomplete entry
    // does not cost the others.
    if (auto normal = normalize_review_finding(finding))
      result.findings.push_back(std::move(*normal));
  }
  // Stable, so findings of equal severity keep the model's order: info A, critical B, info C
  // become B, A, C.
  std::stable_sort(result.findings.begin(), result.findings.end(),
                   [](const AiReviewFinding& left, const AiReviewFinding& right) {
                     // Compares the enumerators' values, so the most severe come first only while
                     // critical is declared before warning and warning before info.
                     return left.severity < right.severity;
                   });
  // Must follow the sort, so that the cut removes the least severe findings. The size test keeps
  // resize from padding a shorter list with blank findings.
  if (result.findings.size() > max_review_findings) result.findings.resize(max_review_findings);
  result.summary = std::string(trim(wire->summary.text));
  // Gives a review with a blank summary a fixed text, so a successful result never has an empty
  // one.
  if (result.summary.empty()) result.summary = "Review completed.";
  return result;
}

std::expected<AiReviewResult, std::string> review_staged_changes(const AiProviderSettings& settings,
                                                                 std::string_view staged,
                                                                 const AiServices& services) {
  // Settings are checked before the staged text, so a provider error takes precedence over the one
  // for having nothing staged.
  QUARN_TRY(ResolvedAiProvider provider, resolve_ai_provider(settings, services.endpoints));
  QUARN_TRY(AiPrompt prompt, build_review_prompt(staged));
  QUARN_TRY(std::string answer, ask_ai(provider, prompt, review_flow, services.transport));
  return process_ai_review(answer);
}

}  // namespace quarn
