// The REST addresses of one issue, work item, review request or repository,
// built from what the interface sends. Every text the user chose (owners,
// repositories, projects, ids) enters as one encoded path segment, so it can
// never add a segment or a query of its own. Nothing here sends a request.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "http/url.h"
#include "integrations/base_url.h"
#include "integrations/issues/assignee_records.h"

namespace quarn {

// The comments of an issue; the issue's and the collection's own addresses
// are derived from it by dropping segments.
std::expected<Url, std::string> issue_comments_url(std::string_view provider,
                                                   std::string_view base_url,
                                                   std::string_view repository,
                                                   std::uint64_t number,
                                                   const GitHubEndpoints& endpoints = {});

struct RepositoryName {
  std::string owner;
  std::string name;
};
// "owner/name" of an issue's repository: both parts not empty, one "/".
std::expected<RepositoryName, std::string> split_issue_repository(std::string_view repository);
// "owner/name", nothing trimmed; "." and ".." refused on either side.
std::expected<RepositoryName, std::string> split_repository_name(std::string_view repository);
std::expected<Url, std::string> provider_api_url(std::string_view provider,
                                                 std::string_view base_url,
                                                 const std::vector<std::string>& segments,
                                                 const GitHubEndpoints& endpoints = {});
std::expected<Url, std::string> assignment_target_url(std::string_view provider,
                                                      std::string_view base_url,
                                                      const AssignmentTarget& target,
                                                      const GitHubEndpoints& endpoints = {});

// Drops the last `count` path segments; false when the path has fewer or
// cannot be edited.
bool remove_last_path_segments(Url& url, std::size_t count);

}  // namespace quarn
