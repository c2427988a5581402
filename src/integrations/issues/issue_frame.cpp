/*
 * Turns a command's named arguments into an IntegrationAccount, taking them one at a time and
 * stopping at the first that cannot be read.
 */
#include "integrations/issues/issue_frame.h"

#include "integrations/provider.h"

namespace quarn {

std::expected<IntegrationAccount, std::string> read_account_args(const CommandContext& call) {
  // When several arguments are bad, this order decides which error the caller sees.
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
  // The provider is fixed here, so a "provider" argument sent along with the call has no effect.
  return IntegrationAccount{std::string(provider_id::azure_devops), std::move(base_url),
                            std::move(username), std::move(token)};
}

}  // namespace quarn
