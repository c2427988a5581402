/*
 * Looks up the HostingService for a provider identifier and lets it supply the address, the field
 * reader and the fork rule, while the HTTP call, its error messages and the default-branch refusal
 * are handled here. fetch_review_for_cleanup returns the raw JSON, and inspect_review_for_cleanup
 * or review_head_commit reduces it in a separate step, so both steps need the same provider. No
 * state is kept between calls.
 */
#include "integrations/reviews/review_cleanup_reads.h"

#include <optional>

#include "git/refs/branch_names.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_records.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

bool is_dot_segment(std::string_view segment) { return segment == "." || segment == ".."; }

// Cuts at the first "/" and refuses a second one in the rest. "team/app" gives "team" and "app",
// "/app" gives an empty owner, and "a/b/c" leaves "b/c" as the repository, which is refused.
std::optional<std::pair<std::string, std::string>> split_review_repository_name(
    std::string_view name) {
  auto slash = name.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view owner = name.substr(0, slash);
  std::string_view repository = name.substr(slash + 1);
  if (repository.find('/') != std::string_view::npos || is_dot_segment(owner) ||
      is_dot_segment(repository))
    return std::nullopt;
  return std::pair{std::string(owner), std::string(repository)};
}

std::expected<Url, std::string> review_action_url(const ReviewTarget& target) {
  const HostingService* service = hosting_service(target.provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  return service->review_action_url(target);
}

std::expected<Json, std::string> fetch_review_for_cleanup(const ReviewTarget& target) {
  QUARN_TRY(Url url, review_action_url(target));
  HttpRequest request;
  request.url = std::move(url);
  request.headers = service_headers(target.provider, target.username, target.token,
                                    HeaderSet::service_media_type);
  auto response = send_service_request(target.client, request);
  // Three failures stay distinguishable: no response at all, an unsuccessful status worded by the
  // provider, and a body that is not readable JSON.
  if (!response) return std::unexpected("Could not verify PR cleanup: " + response.error());
  if (!response->succeeded())
    return std::unexpected(provider_status_error(*response, target.provider));
  auto review = read_json_body(response->body);
  if (!review) return std::unexpected("Could not read PR cleanup details: " + review.error());
  return review;
}

void read_review_repository_fields(ReviewFields& fields, const Json& repository,
                                   std::string_view default_branch_key) {
  fields.default_branch =
      strip_refs_heads(json_string_at_path(repository, {default_branch_key}), true);
  // Every key that yields text adds an address, in this order and without removing duplicates;
  // keys that yield an empty string are skipped, so the list can end up empty.
  for (std::string_view key :
       {"clone_url", "ssh_url", "http_url_to_repo", "ssh_url_to_repo", "remoteUrl", "sshUrl"}) {
    std::string url = json_string_at_path(repository, {key});
    if (!url.empty()) fields.info.repository_urls.push_back(std::move(url));
  }
}

namespace {

// The reader of the request's service, without refusing anything.
std::expected<ReviewFields, std::string> read_review_fields(std::string_view provider,
                                                            const Json& review) {
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  return service->read_review_fields(review);
}

}  // namespace

std::expected<std::string, std::string> review_head_commit(std::string_view provider,
                                                           const Json& review) {
  QUARN_TRY(auto fields, read_review_fields(provider, review));
  // The member of a local is not moved implicitly on return, hence the explicit move.
  return std::move(fields.info.source_commit);
}

std::expected<ReviewCleanupInfo, std::string> inspect_review_for_cleanup(std::string_view provider,
                                                                         const Json& review) {
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  // The fork rule runs before the fields are read, so a fork gets its own message even if its
  // fields could not be read.
  if (auto refusal = service->review_fork_refusal(review))
    return std::unexpected(std::string(*refusal));
  QUARN_TRY(auto fields, read_review_fields(provider, review));
  // The emptiness test matters when neither name could be read: "" equals "", and the request
  // would be refused as if it came from the default branch. An empty source branch therefore
  // passes here and is left to the caller.
  if (!fields.info.source_branch.empty() && fields.info.source_branch == fields.default_branch)
    return std::unexpected("The repository's default branch cannot be deleted by PR cleanup.");
  return std::move(fields.info);
}

bool is_review_provider(std::string_view provider) { return hosting_service(provider) != nullptr; }

}  // namespace quarn
