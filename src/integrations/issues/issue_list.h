// One page of the issues an account can see across its repositories, newest
// first: GitHub's, GitLab's and Gitea's issue lists by page number, Azure
// DevOps work items by a WIQL query and one batch read, paged by work-item id.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/command.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/issues/issue_records.h"

namespace quarn {

using IssuePageResult = std::expected<IntegrationIssuePage, std::string>;

IssuePageResult list_issues(std::string_view provider, std::string_view base_url,
                            std::string_view username, std::string_view token,
                            const std::optional<std::string>& cursor,
                            const GitHubEndpoints& endpoints = {});
// The most issues one page of the list holds.
inline constexpr std::size_t issues_per_page = 100;

inline constexpr std::chrono::milliseconds issue_list_limit{35000};

CommandResult list_integration_issues_command(CommandContext& call,
                                              const GitHubEndpoints& endpoints,
                                              std::chrono::milliseconds limit = issue_list_limit);

}  // namespace quarn
