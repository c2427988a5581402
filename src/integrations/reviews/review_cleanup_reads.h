// Reading a pull or merge request again straight from the service before and
// after a merge with branch clean-up, reduced to what the clean-up relies on:
// its branches, its head commit, its repository's clone URLs and whether it
// is merged. Requests from forks and clean-ups that would delete the
// repository's default branch are refused here.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "http/http_client.h"
#include "integrations/base_url.h"

namespace quarn {

struct ReviewCleanupInfo {
  std::string source_branch;
  std::string target_branch;
  std::string source_commit;
  std::vector<std::string> repository_urls;
  bool merged = false;
};

// The account values and the request's address as every step of a merge
// with clean-up needs them.
struct ReviewTarget {
  const HttpClient& client;
  std::string_view base_url;  // normalised
  std::string_view username;
  std::string_view token;
  std::string_view provider;
  std::string_view repository_id;
  std::string_view repository_name;
  std::uint64_t number = 0;
  const GitHubEndpoints& endpoints;
};

// Owner and name of "owner/name": exactly one "/", either part possibly
// empty, neither "." nor ".." (which as path segments would move the
// address).
std::optional<std::pair<std::string, std::string>> split_review_repository_name(
    std::string_view name);
bool is_dot_segment(std::string_view segment);

// The address of the request itself, each name and id one encoded path
// segment; "." and ".." are refused with the provider's message for a bad
// name or identifier.
std::expected<Url, std::string> review_action_url(const ReviewTarget& target);

// One GET of the request; its JSON as the service wrote it.
std::expected<Json, std::string> fetch_review_for_cleanup(const ReviewTarget& target);

// The five provider identifiers.
bool is_review_provider(std::string_view provider);

// What a clean-up reads of a request: its branches, head commit, whether it
// is merged and its repository's addresses, and that repository's default
// branch. Each service has its reader and its fork rule (the message that
// refuses a fork, or nothing when the request stays within one repository).
struct ReviewFields {
  ReviewCleanupInfo info;
  std::string default_branch;
};
// Reads the repository's default branch under `default_branch_key` and
// whichever clone addresses it names.
void read_review_repository_fields(ReviewFields& fields, const Json& repository,
                                   std::string_view default_branch_key);

// The head commit the request's JSON names (the field table alone, nothing
// refused): what a merge without clean-up pins.
std::expected<std::string, std::string> review_head_commit(std::string_view provider,
                                                           const Json& review);

std::expected<ReviewCleanupInfo, std::string> inspect_review_for_cleanup(std::string_view provider,
                                                                         const Json& review);

}  // namespace quarn
