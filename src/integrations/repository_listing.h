// The repositories one integration account can see, for the clone, issue and
// review-request dialogs. Unlike the other integration commands, this one
// reads the account's token from the keyring itself.
//
// Each service is a table (path, query, headers, paging rule, record
// reader) over one paging loop; no request code is written per service.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/repository_records.h"

namespace quarn {

using RepositoryList = std::expected<std::vector<IntegrationRepository>, std::string>;

RepositoryList list_github_repositories(const HttpClient& client, std::string_view base_url,
                                        std::string_view token,
                                        const GitHubEndpoints& endpoints = {});
RepositoryList list_gitea_repositories(const HttpClient& client, std::string_view base_url,
                                       std::string_view token);
RepositoryList list_gitlab_repositories(const HttpClient& client, std::string_view base_url,
                                        std::string_view token);
// `username` is the Basic user exactly as passed.
RepositoryList list_azure_repositories(const HttpClient& client, std::string_view base_url,
                                       std::string_view username, std::string_view token);

// The command's body: keyring key, stored token, base URL, client, lister.
RepositoryList load_integration_repositories(const std::string& provider,
                                             const std::string& base_url,
                                             const std::optional<std::string>& account_id,
                                             const GitHubEndpoints& endpoints);

CommandResult list_integration_repositories_command(CommandContext& call,
                                                    const GitHubEndpoints& endpoints);

}  // namespace quarn
