// GitLab's review code, shared by the files of this folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_read.h"
#include "http/http_client.h"
#include "integrations/boards/board_discovery.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/repository_listing.h"
#include "integrations/repository_records.h"
#include "integrations/reviews/review_actions.h"
#include "integrations/reviews/review_cleanup_reads.h"
#include "integrations/reviews/review_details.h"
#include "integrations/reviews/review_listing.h"

namespace quarn {

struct GitLabProject {
  std::uint64_t id = 0;
  std::string name;
  std::string path_with_namespace;
  std::optional<std::string> description;
  std::string http_url_to_repo;
  std::string ssh_url_to_repo;
  std::string web_url;
  std::string last_activity_at;
  std::string visibility;
};

template <>
struct JsonRecord<GitLabProject> {
  static constexpr std::string_view name = "GitLabProject";
  static constexpr auto fields = std::make_tuple(
      json_field("id", &GitLabProject::id), json_field("name", &GitLabProject::name),
      json_field("path_with_namespace", &GitLabProject::path_with_namespace),
      json_default_field("description", &GitLabProject::description),
      json_field("http_url_to_repo", &GitLabProject::http_url_to_repo),
      json_default_field("ssh_url_to_repo", &GitLabProject::ssh_url_to_repo),
      json_default_field("web_url", &GitLabProject::web_url),
      json_default_field("last_activity_at", &GitLabProject::last_activity_at),
      json_default_field("visibility", &GitLabProject::visibility));
};

// Appends the page's records, mapped, in page order.
void gitlab_repositories_to_records(const std::vector<GitLabProject>& page,
                                    std::vector<IntegrationRepository>& out);

// `provider` is "gitlab" or "gitlab-self-hosted", carried into the record.
IntegrationReviewRequest gitlab_review_request_from_json(std::string_view provider,
                                                         const Json& merge_request);
// The list's merge status: empty when the merge request gave none; the
// details' reading, where an unknown or missing value is "blocked".
std::string gitlab_list_merge_status(const Json& merge_request);
std::string gitlab_detail_merge_status(std::string_view status);
// An unsigned decimal count as `changes_count` is written: an optional "+"
// and digits only, fitting 64 bits; nothing otherwise ("1000+").
std::optional<std::uint64_t> read_decimal_count(std::string_view text);

// A clean-up's reading of a merge request, and its fork rule.
ReviewFields gitlab_review_fields(const Json& review);
std::optional<std::string_view> gitlab_fork_refusal(const Json& review);

// The merge requests the account can see in one state; `provider` ("gitlab"
// or "gitlab-self-hosted") is carried into the records.
ReviewRequestList list_gitlab_review_requests(const HttpClient& client, std::string_view base_url,
                                              std::string_view token, std::string_view state,
                                              std::string_view provider);

// The repositories the account can see, newest activity first.
RepositoryList list_gitlab_repositories(const HttpClient& client, std::string_view base_url,
                                        std::string_view token);

// Boards: the account's issue boards, and one as columns of cards.
DiscoveryResult discover_gitlab_boards(const BoardRequestContext& context,
                                       BoardDirectory& directory);
BoardResult load_gitlab_board(const BoardRequestContext& context, const BoardSegments& segments,
                              std::string_view board_url);

namespace gitlab_table {

std::optional<Json> merge_body(std::string_view method);
std::expected<void, std::string> run_review_action(const ReviewTarget& target,
                                                   const ReviewAction& action);
std::expected<void, std::string> read_review_details(const ReviewDetailsRead& read,
                                                     const Json& detail,
                                                     IntegrationReviewRequest& request);
std::vector<IntegrationReviewComment> read_review_comments(const Json& answer);
std::expected<void, std::string> add_cleanup_project(const ReviewTarget& target, Json& review);

}  // namespace gitlab_table
}  // namespace quarn
