/*
 * Builds API addresses by asking the provider's HostingService for an API root and a list of path
 * segments, then appending those segments to the parsed root. assignment_target_url checks its
 * target and leaves the joining to provider_api_url, whereas issue_comments_url does its own
 * joining because it adds a query of its own. The two split functions cut "owner/name" texts into
 * their parts. Bad input comes back as an error text.
 */
#include "integrations/issues/issue_references.h"

#include "core/text.h"
#include "http/service_address.h"
#include "integrations/provider.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
// Works on the path in place, so after a false return it may already be shortened and the URL
// should not be used. For "/repos/a/issues/7/comments", a count of 1 leaves "/repos/a/issues/7"
// and a count of 2 leaves "/repos/a/issues".
bool remove_last_path_segments(Url& url, std::size_t count) {
  if (url.opaque_path) return false;
  for (std::size_t i = 0; i < count; ++i) {
    auto slash = url.path.rfind('/');
    // A path of "/" or an empty one has no segment left to give.
    if (slash == std::string::npos || url.path.size() <= 1) return false;
    url.path.erase(slash);
  }
  // Removing the last segment leaves an empty path, which is written as "/".
  if (url.path.empty()) url.path = "/";
  return true;
}

std::expected<Url, std::string> issue_comments_url(std::string_view provider,
                                                   std::string_view base_url,
                                                   std::string_view repository,
                                                   std::uint64_t number,
                                                   const GitHubEndpoints& endpoints) {
  // Issue numbers start at 1, so 0 stands for a missing number; a repository of blanks alone is
  // refused as well.
  if (number == 0 || trim(repository).empty())
    return std::unexpected("Missing issue repository or number.");
  const HostingService* service = hosting_service(provider);
  // A token goes to its service's API only: a base naming another server is
  // refused, as for every other request of that service.
  auto base = service != nullptr ? service->api_root(base_url, endpoints)
                                 : normalize_integration_base_url(base_url);
  if (!base) return std::unexpected(std::move(base.error()));
  auto url = segment_root(*base, "Invalid API URL.");
  if (!url) return url;
  // Checked after the base address, so for an unknown provider a bad address is reported first.
  if (service == nullptr) return std::unexpected("Unsupported issue provider.");
  // The service decides how the repository is laid out in the path, and may refuse it with its own
  // error.
  QUARN_TRY(auto segments, service->issue_comments_path(repository, std::to_string(number)));
  append_path_segments(*url, segments);
  append_query_pairs(*url, service->issue_comments_query);
  return url;
}

std::expected<RepositoryName, std::string> split_issue_repository(std::string_view repository) {
  auto slash = repository.find('/');
  // Refuses a text with no slash, "/name", "owner/" and, through the second search, "a/b/c".
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == repository.size() ||
      repository.find('/', slash + 1) != std::string_view::npos)
    return std::unexpected("Invalid issue repository.");
  return RepositoryName{std::string(repository.substr(0, slash)),
                        std::string(repository.substr(slash + 1))};
}

std::expected<RepositoryName, std::string> split_repository_name(std::string_view repository) {
  auto slash = repository.find('/');
  if (slash != std::string_view::npos) {
    std::string_view owner = repository.substr(0, slash);
    std::string_view name = repository.substr(slash + 1);
    // URL rules read "." and ".." as the current and the parent directory, so as a path segment
    // they could point the address at another resource.
    auto usable = [](std::string_view part) {
      return !part.empty() && part != "." && part != "..";
    };
    // The cut is made at the first slash, so "a/b/c" gives the name "b/c" and is refused here for
    // its remaining slash.
    if (usable(owner) && usable(name) && name.find('/') == std::string_view::npos)
      return RepositoryName{std::string(owner), std::string(name)};
  }
  return std::unexpected("Invalid repository name.");
}

// Joins segments made by the service's path functions to its API root; the label and assignment
// addresses both pass through here.
std::expected<Url, std::string> provider_api_url(std::string_view provider,
                                                 std::string_view base_url,
                                                 const std::vector<std::string>& segments,
                                                 const GitHubEndpoints& endpoints) {
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported assignment provider.");
  auto base = service->api_root(base_url, endpoints);
  if (!base) return std::unexpected(std::move(base.error()));
  auto url = segment_root(*base, "Invalid API URL.");
  if (!url) return url;
  append_path_segments(*url, segments);
  // Assigned, not appended, so it replaces a query the root may have had. Callers add their own
  // pairs afterwards, as label_list_url does.
  if (!service->api_query.empty()) url->query = std::string(service->api_query);
  return url;
}

std::expected<Url, std::string> assignment_target_url(std::string_view provider,
                                                      std::string_view base_url,
                                                      const AssignmentTarget& target,
                                                      const GitHubEndpoints& endpoints) {
  // The service's path function is thus called with a nonzero number and one of these two kinds.
  if (target.number == 0 || (target.kind != "issue" && target.kind != "review"))
    return std::unexpected("Invalid assignment target.");
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported assignment provider.");
  QUARN_TRY(auto segments, service->assignment_target_path(target));
  return provider_api_url(provider, base_url, segments, endpoints);
}

}  // namespace quarn
