// Creating an issue, or a work item of a chosen type where the service has
// them. A creation is one POST, never repeated: an answer that is lost or
// lacks the new issue is reported as not confirmed.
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

CommandResult create_integration_issue_command(CommandContext& call,
                                               const GitHubEndpoints& endpoints);
}  // namespace quarn
