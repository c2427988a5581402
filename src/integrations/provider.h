// The hosting services, named by the provider identifiers the interface
// sends ("github", "gitea", "gitlab", "gitlab-self-hosted", "azure-devops",
// compared byte for byte), an account's keyring key, and the one place where
// the backend reads an account's token itself.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/command.h"

namespace quarn {

namespace provider_id {
inline constexpr std::string_view github = "github";
inline constexpr std::string_view gitea = "gitea";
inline constexpr std::string_view gitlab = "gitlab";
inline constexpr std::string_view gitlab_self_hosted = "gitlab-self-hosted";
inline constexpr std::string_view azure_devops = "azure-devops";
}  // namespace provider_id

// The four values with which the interface describes one account.
struct IntegrationAccount {
  std::string provider;
  std::string base_url;
  std::string username;
  std::string token;
};

// The four account arguments ("provider", "baseUrl", "username", "token"),
// read in their order.
std::expected<IntegrationAccount, std::string> read_account_args(const CommandContext& call);
// The Azure DevOps commands' account: no provider is read.
std::expected<IntegrationAccount, std::string> read_azure_account_args(const CommandContext& call);

bool is_gitlab_provider(std::string_view provider);

// "integration:{provider}", and for Azure DevOps with an account identifier
// other than "default" "integration:azure-devops:{id}".
std::expected<std::string, std::string> integration_account_key(
    std::string_view provider, const std::optional<std::string>& account_id);

// The Azure DevOps user name when none is given.
inline constexpr std::string_view default_basic_user = "quarn";

struct StoredIntegrationCredential {
  std::string token;
  std::string username;  // the Basic user for Azure DevOps, "quarn" when blank
};

// Forms the key and reads the keyring: the store's own message on failure,
// "No token is stored for this integration." when nothing is stored.
std::expected<StoredIntegrationCredential, std::string> load_integration_credential(
    std::string_view provider, const std::optional<std::string>& account_id);

}  // namespace quarn
