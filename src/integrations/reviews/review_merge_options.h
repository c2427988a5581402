// The merge methods a repository allows and the one to preselect, read from
// the repository's settings on the service (Azure DevOps offers a fixed
// list without asking).
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"
#include "integrations/base_url.h"
#include "integrations/reviews/review_http.h"

namespace quarn {

struct IntegrationMergeOptions {
  std::vector<std::string> methods;
  std::string default_method;  // one of `methods`, or "" when there is none
};

template <>
struct JsonRecord<IntegrationMergeOptions> {
  static constexpr std::string_view name = "IntegrationMergeOptions";
  static constexpr auto fields =
      std::make_tuple(json_field("methods", &IntegrationMergeOptions::methods),
                      json_field("defaultMethod", &IntegrationMergeOptions::default_method));
};

std::expected<IntegrationMergeOptions, std::string> merge_options_from_settings(
    std::string_view provider, const Json& settings);

// A method and the settings key that allows it; an empty key always does.
using MergeSettingKeys = std::vector<std::pair<std::string_view, std::string_view>>;
// The allowed methods in the order of `keys`, the preferred one from
// "default_merge_style" (else "merge"), else the first.
IntegrationMergeOptions merge_options_from_keys(const MergeSettingKeys& keys, const Json& settings);
// GitLab's "squash_option" sets both the methods and the preferred one.
IntegrationMergeOptions merge_options_from_squash_option(const Json& settings);

struct MergeOptionsArgs {
  std::string provider;
  std::string base_url;
  std::string token;
  std::string repository_id;
  std::string repository_name;
};

std::expected<IntegrationMergeOptions, std::string> load_merge_options(
    const MergeOptionsArgs& args, const GitHubEndpoints& endpoints);

CommandResult get_integration_review_merge_options_command(
    CommandContext& call, const GitHubEndpoints& endpoints,
    std::chrono::milliseconds limit = review_time_limit);

}  // namespace quarn
