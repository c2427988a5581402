// What GitHub and Gitea share: Gitea's REST API follows GitHub's below its
// own root, so a pull request's addresses, its details, its discussion, its
// actions, its clean-up reading and a listed repository are built and read
// alike. Each service
// names its root, the segments in front of a repository and the few
// differences below.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/json_read.h"
#include "core/try.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/issues/assignee_records.h"
#include "integrations/issues/issue_references.h"
#include "integrations/repository_records.h"
#include "integrations/reviews/review_actions.h"
#include "integrations/reviews/review_cleanup_reads.h"
#include "integrations/reviews/review_creation.h"
#include "integrations/reviews/review_details.h"
#include "integrations/reviews/review_records.h"

namespace quarn {

// GitHub's record; Gitea's has the same keys, but its description may be
// left out and may not be null.
template <typename Description>
struct HostedRepository {
  std::uint64_t id = 0;
  std::string name;
  std::string full_name;
  Description description{};
  std::string clone_url;
  std::string ssh_url;
  std::string html_url;
  std::string updated_at;
  bool is_private = false;
};

using GitHubRepository = HostedRepository<std::optional<std::string>>;
using GiteaRepository = HostedRepository<std::string>;

template <typename Record>
constexpr auto hosted_repository_fields() {
  return std::make_tuple(json_field("id", &Record::id), json_field("name", &Record::name),
                         json_field("full_name", &Record::full_name),
                         json_default_field("description", &Record::description),
                         json_field("clone_url", &Record::clone_url),
                         json_default_field("ssh_url", &Record::ssh_url),
                         json_default_field("html_url", &Record::html_url),
                         json_default_field("updated_at", &Record::updated_at),
                         json_default_field("private", &Record::is_private));
}

template <>
struct JsonRecord<GitHubRepository> {
  static constexpr std::string_view name = "GitHubRepository";
  static constexpr auto fields = hosted_repository_fields<GitHubRepository>();
};

template <>
struct JsonRecord<GiteaRepository> {
  static constexpr std::string_view name = "GiteaRepository";
  static constexpr auto fields = hosted_repository_fields<GiteaRepository>();
};

struct GitHubShape {
  std::string_view label;
  // The REST root of a normalised base address.
  std::expected<std::string, std::string> (*root)(std::string_view base,
                                                  const GitHubEndpoints& endpoints);
  // The segments below the root in front of a repository's owner and name.
  std::vector<std::string> repos;
};

// ".../pulls/{n}" and ".../issues/{n}/comments" of the request's repository.
std::expected<Url, std::string> shaped_review_url(const GitHubShape& shape, std::string_view base,
                                                  const IntegrationReviewRequest& request,
                                                  const GitHubEndpoints& endpoints);
std::expected<Url, std::string> shaped_discussion_url(const GitHubShape& shape,
                                                      std::string_view base,
                                                      const IntegrationReviewRequest& request,
                                                      const GitHubEndpoints& endpoints);
// The pull request of a review action; a repository name that is not
// "owner/name" is "{label} returned an invalid repository name.".
std::expected<Url, std::string> shaped_action_url(const GitHubShape& shape,
                                                  const ReviewTarget& target);
// The repository's "pulls", and the repository itself (its settings).
std::expected<std::vector<std::string>, std::string> shaped_review_requests_path(
    const GitHubShape& shape, const IntegrationRepository& repository);
std::expected<std::vector<std::string>, std::string> shaped_repository_path(
    const GitHubShape& shape, std::string_view repository_id, std::string_view repository_name);

// The paths and addresses of a service's table that differ between services
// of GitHub's shape only in `shape`: each path below the REST root is
// `shape.repos`, the repository's owner and name, and what follows.
template <const GitHubShape& shape>
struct ShapedTable {
  using Segments = std::vector<std::string>;

  // The path of `repository` followed by `tail`.
  static Segments below(const RepositoryName& repository, std::initializer_list<std::string> tail) {
    Segments segments = shape.repos;
    segments.insert(segments.end(), {repository.owner, repository.name});
    segments.insert(segments.end(), tail);
    return segments;
  }

  static std::expected<Segments, std::string> issue_comments_path(std::string_view repository,
                                                                  const std::string& number) {
    QUARN_TRY(auto name, split_issue_repository(repository));
    return below(name, {"issues", number, "comments"});
  }
  static std::expected<Segments, std::string> assignment_target_path(
      const AssignmentTarget& target) {
    QUARN_TRY(auto name, split_repository_name(target.repository));
    return below(name, {"issues", std::to_string(target.number)});
  }
  static std::expected<Segments, std::string> label_list_path(std::string_view repository) {
    QUARN_TRY(auto name, split_repository_name(repository));
    return below(name, {"labels"});
  }
  static std::expected<Segments, std::string> assignable_users_path(
      const AssignmentTarget& target) {
    QUARN_TRY(auto name, split_repository_name(target.repository));
    return below(name, {"assignees"});
  }

  static std::expected<Url, std::string> review_request_url(std::string_view base,
                                                            const IntegrationReviewRequest& request,
                                                            const GitHubEndpoints& endpoints) {
    return shaped_review_url(shape, base, request, endpoints);
  }
  static std::expected<Url, std::string> review_discussion_url(
      std::string_view base, const IntegrationReviewRequest& request,
      const GitHubEndpoints& endpoints) {
    return shaped_discussion_url(shape, base, request, endpoints);
  }
  static std::expected<Segments, std::string> review_requests_path(
      const IntegrationRepository& repository) {
    return shaped_review_requests_path(shape, repository);
  }
  static std::expected<Segments, std::string> merge_settings_path(
      std::string_view repository_id, std::string_view repository_name) {
    return shaped_repository_path(shape, repository_id, repository_name);
  }
  static std::expected<Url, std::string> review_action_url(const ReviewTarget& target) {
    return shaped_action_url(shape, target);
  }
};

Json pulls_request_body(const NewReviewRequest& request);
Json body_comment(std::string_view text);

// The details of a pull request. GitHub always names its branches; Gitea's
// are kept from the list when the details leave them out.
void read_pulls_details(const Json& detail, IntegrationReviewRequest& request,
                        bool branches_always_named);
std::vector<IntegrationReviewComment> read_user_comments(const Json& answer);

// Merging, closing, reopening and approving a pull request. The services
// differ only in how a merge is sent and what an approval says.
struct PullsActions {
  std::string_view merge_method;
  std::string_view commit_key;
  Json approval;
};
std::expected<void, std::string> run_pulls_action(const ReviewTarget& target,
                                                  const ReviewAction& action,
                                                  const PullsActions& shape);

// A clean-up's reading of a pull request: "head" and "base" with their
// repositories, which must be one.
ReviewFields hosted_review_fields(const Json& review);
std::optional<std::string_view> hosted_fork_refusal(const Json& review);

}  // namespace quarn
