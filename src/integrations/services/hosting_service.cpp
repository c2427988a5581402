/*
 * Finds the table of a hosting service by comparing the provider identifier with the known ones,
 * and supplies the REST root for services whose API paths start at the normalised base address
 * itself.
 */
#include "integrations/services/hosting_service.h"

#include "http/service_address.h"

namespace quarn {

const HostingService* hosting_service(std::string_view provider) {
  if (provider == provider_id::github) return &github_service;
  if (provider == provider_id::gitea) return &gitea_service;
  if (provider == provider_id::gitlab || provider == provider_id::gitlab_self_hosted)
    return &gitlab_service;
  if (provider == provider_id::azure_devops) return &azure_devops_service;
  return nullptr;
}

std::expected<std::string, std::string> base_as_api_root(std::string_view base,
                                                         const GitHubEndpoints&) {
  return normalize_integration_base_url(base);
}

}  // namespace quarn
