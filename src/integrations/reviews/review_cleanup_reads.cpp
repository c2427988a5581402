#include "integrations/reviews/review_cleanup_reads.h"

#include <initializer_list>
#include <optional>

#include "git/refs/branch_names.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_records.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

const Json& member_or_empty(const Json& object, std::string_view key) {
  static const Json empty = Json::object();
  if (!object.is_object()) return empty;
  auto found = object.find(std::string(key));
  return found == object.end() ? empty : *found;
}

bool present_and_not_null(const Json& object, std::string_view key) {
  if (!object.is_object()) return false;
  auto found = object.find(std::string(key));
  return found != object.end() && !found->is_null();
}

// The value at the end of a path of object members; nullptr when any member
// is missing or a step is not an object.
const Json* value_at(const Json& root, std::initializer_list<std::string_view> keys) {
  const Json* at = &root;
  for (auto key : keys) {
    if (!at->is_object()) return nullptr;
    auto found = at->find(std::string(key));
    if (found == at->end()) return nullptr;
    at = &*found;
  }
  return at;
}

// GitHub and Gitea: the head and base repositories are one.
bool same_hosted_repository(const Json& review) {
  const Json* head_id = value_at(review, {"head", "repo", "id"});
  const Json* base_id = value_at(review, {"base", "repo", "id"});
  return head_id != nullptr && base_id != nullptr && !head_id->is_null() && !base_id->is_null() &&
         *head_id == *base_id;
}

bool same_gitlab_project(const Json& review) {
  if (!present_and_not_null(review, "source_project_id")) return false;
  auto target = review.find("target_project_id");
  return target != review.end() && *target == review.at("source_project_id");
}

}  // namespace

bool is_dot_segment(std::string_view segment) { return segment == "." || segment == ".."; }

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
  if (!response) return std::unexpected("Could not verify PR cleanup: " + response.error());
  if (!response->succeeded())
    return std::unexpected(provider_status_error(*response, target.provider));
  auto review = read_json_body(response->body);
  if (!review) return std::unexpected("Could not read PR cleanup details: " + review.error());
  return review;
}

std::optional<std::string_view> hosted_fork_refusal(const Json& review) {
  if (same_hosted_repository(review)) return std::nullopt;
  return "Automatic local and remote cleanup is only supported for PRs within the same "
         "repository. Disable cleanup for this fork PR.";
}

std::optional<std::string_view> gitlab_fork_refusal(const Json& review) {
  if (same_gitlab_project(review)) return std::nullopt;
  return "Automatic cleanup is only supported for merge requests within the same project. "
         "Disable cleanup for this fork MR.";
}

std::optional<std::string_view> azure_fork_refusal(const Json& review) {
  if (present_and_not_null(review, "forkSource"))
    return "Automatic cleanup is not supported for fork PRs. Disable cleanup for this PR.";
  return std::nullopt;
}

namespace {

// The repository's default branch and its addresses.
void read_repository_fields(ReviewFields& fields, const Json& repository,
                            std::string_view default_branch_key) {
  fields.default_branch =
      strip_refs_heads(json_string_at_path(repository, {default_branch_key}), true);
  for (std::string_view key :
       {"clone_url", "ssh_url", "http_url_to_repo", "ssh_url_to_repo", "remoteUrl", "sshUrl"}) {
    std::string url = json_string_at_path(repository, {key});
    if (!url.empty()) fields.info.repository_urls.push_back(std::move(url));
  }
}

// The reader of the request's service, without refusing anything.
std::expected<ReviewFields, std::string> read_review_fields(std::string_view provider,
                                                            const Json& review) {
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  return service->read_review_fields(review);
}

}  // namespace

ReviewFields hosted_review_fields(const Json& review) {
  ReviewFields fields;
  ReviewCleanupInfo& info = fields.info;
  info.source_branch = json_string_at_path(review, {"head", "ref"});
  info.target_branch = json_string_at_path(review, {"base", "ref"});
  info.source_commit = json_string_at_path(review, {"head", "sha"});
  const Json* merged = value_at(review, {"merged"});
  info.merged = merged != nullptr && merged->is_boolean() && merged->get<bool>();
  read_repository_fields(fields, member_or_empty(member_or_empty(review, "base"), "repo"),
                         "default_branch");
  return fields;
}

ReviewFields gitlab_review_fields(const Json& review) {
  ReviewFields fields;
  ReviewCleanupInfo& info = fields.info;
  info.source_branch = json_string_at_path(review, {"source_branch"});
  info.target_branch = json_string_at_path(review, {"target_branch"});
  info.source_commit = json_string_at_path(review, {"sha"});
  info.merged = json_string_at_path(review, {"state"}) == "merged";
  read_repository_fields(fields, member_or_empty(review, "quarn_repository"), "default_branch");
  return fields;
}

ReviewFields azure_review_fields(const Json& review) {
  ReviewFields fields;
  ReviewCleanupInfo& info = fields.info;
  info.source_branch = strip_refs_heads(json_string_at_path(review, {"sourceRefName"}), true);
  info.target_branch = strip_refs_heads(json_string_at_path(review, {"targetRefName"}), true);
  info.source_commit = json_string_at_path(review, {"lastMergeSourceCommit", "commitId"});
  info.merged = json_string_at_path(review, {"status"}) == "completed";
  read_repository_fields(fields, member_or_empty(review, "repository"), "defaultBranch");
  return fields;
}

std::expected<std::string, std::string> review_head_commit(std::string_view provider,
                                                           const Json& review) {
  QUARN_TRY(auto fields, read_review_fields(provider, review));
  return std::move(fields.info.source_commit);
}

std::expected<ReviewCleanupInfo, std::string> inspect_review_for_cleanup(std::string_view provider,
                                                                         const Json& review) {
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  if (auto refusal = service->review_fork_refusal(review))
    return std::unexpected(std::string(*refusal));
  QUARN_TRY(auto fields, read_review_fields(provider, review));
  if (!fields.info.source_branch.empty() && fields.info.source_branch == fields.default_branch)
    return std::unexpected("The repository's default branch cannot be deleted by PR cleanup.");
  return std::move(fields.info);
}

bool is_review_provider(std::string_view provider) { return hosting_service(provider) != nullptr; }

}  // namespace quarn
