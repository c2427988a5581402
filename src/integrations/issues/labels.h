// Labels (Azure DevOps: tags): the record, its readers over provider JSON,
// the labels of a repository and of one issue, and replacing an issue's
// labels under a check that nobody changed them meanwhile.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_read.h"
#include "http/url.h"
#include "integrations/base_url.h"
#include "integrations/provider.h"

namespace quarn {

struct IntegrationLabel {
  std::string id;  // Gitea: the numeric id; elsewhere the name
  std::string name;
  std::string color;  // empty or "#" and six hex digits
  std::string description;

  bool operator==(const IntegrationLabel&) const = default;
};

template <>
struct JsonRecord<IntegrationLabel> {
  static constexpr std::string_view name = "IntegrationLabel";
  static constexpr auto fields = std::make_tuple(
      json_field("id", &IntegrationLabel::id), json_field("name", &IntegrationLabel::name),
      json_default_field("color", &IntegrationLabel::color),
      json_default_field("description", &IntegrationLabel::description));
};

using LabelList = std::expected<std::vector<IntegrationLabel>, std::string>;

std::expected<IntegrationLabel, std::string> integration_label_from_json(const Json& value,
                                                                         std::string_view provider);
LabelList labels_from_json_list(const Json& value, std::string_view provider);
// The names joined by `separator`.
std::string joined_label_names(const std::vector<IntegrationLabel>& labels,
                               std::string_view separator);
LabelList issue_labels_from_json(const Json& issue, std::string_view provider);

std::expected<Url, std::string> label_list_url(std::string_view provider, std::string_view base_url,
                                               std::string_view repository,
                                               const GitHubEndpoints& endpoints = {});

LabelList list_labels(const IntegrationAccount& account, std::string_view repository,
                      const GitHubEndpoints& endpoints = {});
LabelList get_issue_labels(const IntegrationAccount& account, std::string_view repository,
                           std::uint64_t number, const GitHubEndpoints& endpoints = {});

// The labels the write is to leave: with `expected`, `labels` as they are
// once the issue still carries the expected names; without, `labels` added
// to the current ones.
LabelList check_labels_unchanged(const std::vector<IntegrationLabel>& current,
                                 const std::vector<IntegrationLabel>& labels,
                                 const std::optional<std::vector<std::string>>& expected);
// The body of the provider's write; `issue` is the issue as read before.
std::expected<Json, std::string> set_issue_labels(std::string_view provider,
                                                  const std::vector<IntegrationLabel>& desired,
                                                  const Json& issue);
LabelList update_issue_labels(const IntegrationAccount& account, std::string_view repository,
                              std::uint64_t number, const std::vector<IntegrationLabel>& labels,
                              const std::optional<std::vector<std::string>>& expected,
                              const GitHubEndpoints& endpoints = {});

CommandResult list_integration_labels_command(CommandContext& call,
                                              const GitHubEndpoints& endpoints);
CommandResult get_integration_issue_labels_command(CommandContext& call,
                                                   const GitHubEndpoints& endpoints);
CommandResult set_integration_issue_labels_command(CommandContext& call,
                                                   const GitHubEndpoints& endpoints);

}  // namespace quarn
