/*
 * Names the keyring entry of an integration account, reads the stored token under that name, and
 * gathers account values from command arguments. A credential load goes from provider and account
 * identifier to a key, then to the keyring, and stops with a message at the first step that fails.
 */
#include "integrations/provider.h"

#include "core/text.h"
#include "keyring/credentials.h"

namespace quarn {

bool is_gitlab_provider(std::string_view provider) {
  return provider == provider_id::gitlab || provider == provider_id::gitlab_self_hosted;
}

std::expected<std::string, std::string> integration_account_key(
    std::string_view provider, const std::optional<std::string>& account_id) {
  std::string key = "integration:" + std::string(provider);
  // A provider other than Azure DevOps has one key, and its account identifier is ignored
  // unchecked. For Azure DevOps, no identifier, an empty one and "default" share the same key.
  if (provider != provider_id::azure_devops || !account_id || account_id->empty() ||
      *account_id == "default")
    return key;
  // The identifier becomes part of a keyring attribute: only a short, plain
  // name may name a key of its own.
  bool plain = account_id->size() <= 80;
  // Excluding the colon keeps the identifier from adding parts to the key: "work_2" gives
  // "integration:azure-devops:work_2", while "a:b" is refused.
  for (char c : *account_id) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-';
    if (!allowed) plain = false;
  }
  if (!plain) return std::unexpected("Invalid integration account identifier.");
  return key + ":" + *account_id;
}

std::expected<StoredIntegrationCredential, std::string> load_integration_credential(
    std::string_view provider, const std::optional<std::string>& account_id) {
  auto key = integration_account_key(provider, account_id);
  if (!key) return std::unexpected(std::move(key.error()));
  auto stored = cred_load(*key);
  if (!stored) return std::unexpected(std::move(stored.error()));
  // Two layers: the outer result reports a failed keyring read, the inner one whether an entry
  // exists.
  if (!*stored) return std::unexpected("No token is stored for this integration.");
  StoredIntegrationCredential credential;
  credential.token = (*stored)->password;
  // Trimming decides only whether the name is blank; another name is passed on as stored.
  credential.username =
      trim((*stored)->username).empty() ? std::string(default_basic_user) : (*stored)->username;
  return credential;
}

std::expected<IntegrationAccount, std::string> read_account_args(const CommandContext& call) {
  QUARN_TRY(auto provider, read_arg<std::string>(call, "provider"));
  QUARN_TRY(auto base_url, read_arg<std::string>(call, "baseUrl"));
  QUARN_TRY(auto username, read_arg<std::string>(call, "username"));
  QUARN_TRY(auto token, read_arg<std::string>(call, "token"));
  return IntegrationAccount{std::move(provider), std::move(base_url), std::move(username),
                            std::move(token)};
}

std::expected<IntegrationAccount, std::string> read_azure_account_args(const CommandContext& call) {
  QUARN_TRY(auto base_url, read_arg<std::string>(call, "baseUrl"));
  QUARN_TRY(auto username, read_arg<std::string>(call, "username"));
  QUARN_TRY(auto token, read_arg<std::string>(call, "token"));
  return IntegrationAccount{std::string(provider_id::azure_devops), std::move(base_url),
                            std::move(username), std::move(token)};
}

}  // namespace quarn
