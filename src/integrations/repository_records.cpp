/*
 * Flattens the hosting services' decoded repository records into the shared IntegrationRepository
 * form. Each function appends one entry per input record to `out`, in input order, and leaves
 * earlier entries alone, so one vector can collect page after page. The entries are filled by
 * position, so the values must follow the member order of IntegrationRepository; two swapped
 * strings would still compile.
 */
#include "integrations/repository_records.h"

namespace quarn {

void github_repositories_to_records(const std::vector<GitHubRepository>& page,
                                    std::vector<IntegrationRepository>& out) {
  for (const auto& repository : page) {
    // The shared form has no null, so an absent description becomes an empty string.
    out.push_back({std::to_string(repository.id), repository.name, repository.full_name,
                   repository.description.value_or(""), repository.clone_url, repository.ssh_url,
                   repository.html_url, repository.updated_at, repository.is_private});
  }
}

void gitea_repositories_to_records(const std::vector<GiteaRepository>& page,
                                   std::vector<IntegrationRepository>& out) {
  for (const auto& repository : page) {
    out.push_back({std::to_string(repository.id), repository.name, repository.full_name,
                   repository.description, repository.clone_url, repository.ssh_url,
                   repository.html_url, repository.updated_at, repository.is_private});
  }
}

void gitlab_repositories_to_records(const std::vector<GitLabProject>& page,
                                    std::vector<IntegrationRepository>& out) {
  for (const auto& project : page) {
    // The flag compares text: "private" gives true, and another value such as "internal" gives
    // false.
    out.push_back({std::to_string(project.id), project.name, project.path_with_namespace,
                   project.description.value_or(""), project.http_url_to_repo,
                   project.ssh_url_to_repo, project.web_url, project.last_activity_at,
                   project.visibility == "private"});
  }
}

// The id is already text here. A repository "web" in project "shop" gets the full name "shop/web";
// description and update time stay empty.
void azure_repositories_to_records(const std::vector<AzureRepository>& page,
                                   std::vector<IntegrationRepository>& out) {
  for (const auto& repository : page) {
    // Azure DevOps repositories are never public to anyone outside the
    // organisation, so they all count as private.
    out.push_back({repository.id, repository.name, repository.project.name + "/" + repository.name,
                   "", repository.remote_url, repository.ssh_url, repository.web_url, "", true});
  }
}

}  // namespace quarn
