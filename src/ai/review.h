// A review of the staged changes before they are committed: the model is
// asked for one JSON object, which is read strictly as to its shape and then
// normalised leniently (synonyms for risk and severity, blank findings
// dropped, the most severe first, at most twelve).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

inline constexpr std::size_t review_budget = 36000;
inline constexpr std::size_t max_review_findings = 12;

// The model's answer, as read.
struct AiReviewWireFinding {
  RawText severity;
  RawText title;
  RawText description;
  std::optional<RawText> file;
  std::optional<std::uint32_t> line;
  RawText suggestion;
};

struct AiReviewWireResult {
  RawText summary;
  RawText risk;
  std::vector<AiReviewWireFinding> findings;
};

template <>
struct JsonRecord<AiReviewWireFinding> {
  static constexpr std::string_view name = "AiReviewWireFinding";
  static constexpr auto fields =
      std::make_tuple(json_field("severity", &AiReviewWireFinding::severity),
                      json_field("title", &AiReviewWireFinding::title),
                      json_field("description", &AiReviewWireFinding::description),
                      json_field("file", &AiReviewWireFinding::file),
                      json_field("line", &AiReviewWireFinding::line),
                      json_field("suggestion", &AiReviewWireFinding::suggestion));
};

template <>
struct JsonRecord<AiReviewWireResult> {
  static constexpr std::string_view name = "AiReviewWireResult";
  static constexpr auto fields =
      std::make_tuple(json_field("summary", &AiReviewWireResult::summary),
                      json_field("risk", &AiReviewWireResult::risk),
                      json_default_field("findings", &AiReviewWireResult::findings));
};

enum class AiReviewRisk { low, medium, high };
// In rank order: the order of the findings in a result.
enum class AiReviewSeverity { critical, warning, info };

template <>
struct JsonEnum<AiReviewRisk> {
  static constexpr std::string_view name = "AiReviewRisk";
  static constexpr std::array<std::pair<std::string_view, AiReviewRisk>, 3> values{
      {{"low", AiReviewRisk::low}, {"medium", AiReviewRisk::medium}, {"high", AiReviewRisk::high}}};
};

template <>
struct JsonEnum<AiReviewSeverity> {
  static constexpr std::string_view name = "AiReviewSeverity";
  static constexpr std::array<std::pair<std::string_view, AiReviewSeverity>, 3> values{
      {{"critical", AiReviewSeverity::critical},
       {"warning", AiReviewSeverity::warning},
       {"info", AiReviewSeverity::info}}};
};

struct AiReviewFinding {
  AiReviewSeverity severity = AiReviewSeverity::info;
  std::string title;
  std::string description;
  std::optional<std::string> file;
  std::optional<std::uint32_t> line;
  std::string suggestion;
  bool operator==(const AiReviewFinding&) const = default;
};

template <>
struct JsonRecord<AiReviewFinding> {
  static constexpr std::string_view name = "AiReviewFinding";
  static constexpr auto fields = std::make_tuple(
      json_field("severity", &AiReviewFinding::severity),
      json_field("title", &AiReviewFinding::title),
      json_field("description", &AiReviewFinding::description),
      json_field("file", &AiReviewFinding::file), json_field("line", &AiReviewFinding::line),
      json_field("suggestion", &AiReviewFinding::suggestion));
};

struct AiReviewResult {
  std::string summary;
  AiReviewRisk risk = AiReviewRisk::low;
  std::vector<AiReviewFinding> findings;
};

template <>
struct JsonRecord<AiReviewResult> {
  static constexpr std::string_view name = "AiReviewResult";
  static constexpr auto fields = std::make_tuple(json_field("summary", &AiReviewResult::summary),
                                                 json_field("risk", &AiReviewResult::risk),
                                                 json_field("findings", &AiReviewResult::findings));
};

std::string_view review_system_prompt();

// The system prompt and "Staged diff to review:\n{}" with the staged text cut
// to the budget, or "No staged changes available for review.".
std::expected<AiPrompt, std::string> build_review_prompt(std::string_view staged);

// Nothing when the finding has no title or no description to show.
std::optional<AiReviewFinding> normalize_review_finding(const AiReviewWireFinding& finding);

std::expected<AiReviewResult, std::string> process_ai_review(std::string_view answer);

// The review of the staged changes' text: the provider resolved, asked and
// its answer read as process_ai_review does.
std::expected<AiReviewResult, std::string> review_staged_changes(const AiProviderSettings& settings,
                                                                 std::string_view staged,
                                                                 const AiServices& services);

}  // namespace quarn
