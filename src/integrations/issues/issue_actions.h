// Closing an issue, and the states of an Azure DevOps work item: listing
// those its type allows and moving it to one. Every write is confirmed from
// the provider's answer; an Azure write first tests the revision it read.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/provider.h"

namespace quarn {

struct AzureWorkItemStates {
  Url item_url;  // with exactly "api-version=7.1"
  Json work_item;
  Json states;
};

std::expected<AzureWorkItemStates, std::string> azure_work_item_type_states(
    const HttpClient& client, const IntegrationAccount& account, std::string_view repository,
    std::uint64_t number);
std::expected<std::string, std::string> azure_completed_state(const Json& states);
std::expected<std::string, std::string> set_azure_work_item_state(const HttpClient& client,
                                                                  const AzureWorkItemStates& item,
                                                                  const IntegrationAccount& account,
                                                                  std::string_view state);

// Sets the work item's one completed state.
std::expected<std::string, std::string> close_azure_work_item(const HttpClient& client,
                                                              const IntegrationAccount& account,
                                                              std::string_view repository,
                                                              std::uint64_t number);
std::expected<std::vector<std::string>, std::string> list_azure_states(
    const IntegrationAccount& account, std::string_view repository, std::uint64_t number);
std::expected<std::string, std::string> set_azure_state(const IntegrationAccount& account,
                                                        std::string_view repository,
                                                        std::uint64_t number,
                                                        std::string_view state);
std::expected<std::string, std::string> close_issue(const IntegrationAccount& account,
                                                    std::string_view repository,
                                                    std::uint64_t number,
                                                    const GitHubEndpoints& endpoints = {});

CommandResult close_integration_issue_command(CommandContext& call,
                                              const GitHubEndpoints& endpoints);
CommandResult list_azure_issue_states_command(CommandContext& call);
CommandResult set_azure_issue_state_command(CommandContext& call);

}  // namespace quarn
