// Creating an issue (GitHub, Gitea, GitLab) or a work item of a chosen type
// (Azure DevOps), and the Azure projects and enabled work-item types to
// choose from. A creation is one POST, never repeated: an answer that is
// lost or lacks the new issue is reported as not confirmed.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "http/url.h"
#include "integrations/base_url.h"
#include "integrations/issues/issue_records.h"
#include "integrations/provider.h"

namespace quarn {

struct IssueCreationRequest {
  Url url;
  Json body;
};

std::string escape_azure_html(std::string_view text);
std::expected<IssueCreationRequest, std::string> create_issue_request(
    std::string_view provider, std::string_view base_url, std::string_view repository,
    std::string_view title, std::string_view description, std::string_view work_item_type,
    const GitHubEndpoints& endpoints = {});
std::expected<IntegrationIssue, std::string> confirm_created_issue(const Json& answer,
                                                                   std::string_view provider,
                                                                   std::string_view base_url,
                                                                   std::string_view repository);
std::expected<IntegrationIssue, std::string> create_issue(const IntegrationAccount& account,
                                                          std::string_view repository,
                                                          std::string_view title,
                                                          std::string_view description,
                                                          std::string_view work_item_type,
                                                          const GitHubEndpoints& endpoints = {});

// The enabled items' names in the answer's order, repeats kept.
std::vector<std::string> collect_enabled_names(const Json& items);
std::expected<std::vector<std::string>, std::string> list_azure_projects(
    const IntegrationAccount& account);
std::expected<std::vector<std::string>, std::string> list_azure_work_item_types(
    const IntegrationAccount& account, std::string_view project);

CommandResult create_integration_issue_command(CommandContext& call,
                                               const GitHubEndpoints& endpoints);
CommandResult list_azure_issue_projects_command(CommandContext& call);
CommandResult list_azure_issue_types_command(CommandContext& call);

}  // namespace quarn
