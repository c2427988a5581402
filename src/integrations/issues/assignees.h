// The people who can be assigned in a repository, those assigned to one
// issue or review request now, and replacing them (Azure DevOps pull
// requests: their reviewers, added and removed one by one).
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "integrations/base_url.h"
#include "integrations/issues/assignee_records.h"
#include "integrations/provider.h"
#include "integrations/requests.h"

namespace quarn {

using AssigneeList = std::expected<std::vector<IntegrationAssignee>, std::string>;

AssigneeList list_assignable_users(const IntegrationAccount& account,
                                   const AssignmentTarget& target,
                                   const GitHubEndpoints& endpoints = {});
AssigneeList get_assignees(const IntegrationAccount& account, const AssignmentTarget& target,
                           const GitHubEndpoints& endpoints = {});
// The write's body for every case but Azure reviewers; `current` is the work
// item read before the write (Azure issues) and null otherwise.
std::expected<Json, std::string> assignment_request_body(
    std::string_view provider, std::string_view kind, const std::vector<IntegrationAssignee>& users,
    const Json& current);
// {"assignees": [ids]}: the body of services that take their users' ids in
// a list.
Json assignee_ids_body(const std::vector<IntegrationAssignee>& users);
AssigneeList set_assignees(const IntegrationAccount& account, const AssignmentTarget& target,
                           const std::vector<IntegrationAssignee>& users,
                           const GitHubEndpoints& endpoints = {});

CommandResult list_integration_assignees_command(CommandContext& call,
                                                 const GitHubEndpoints& endpoints);
CommandResult get_integration_assignees_command(CommandContext& call,
                                                const GitHubEndpoints& endpoints);
CommandResult set_integration_assignees_command(CommandContext& call,
                                                const GitHubEndpoints& endpoints);

}  // namespace quarn
