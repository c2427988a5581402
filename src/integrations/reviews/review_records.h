// A pull or merge request in the one form the Review Center knows, whatever
// the service, and its discussion. The record is plain data: the interface
// keeps it, shows it and hands it back unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json.h"
#include "core/json_read.h"
#include "http/url.h"

namespace quarn {

struct IntegrationReviewComment {
  std::string id;
  std::string author;
  std::string body;
  std::string created_at;

  bool operator==(const IntegrationReviewComment&) const = default;
};

template <>
struct JsonRecord<IntegrationReviewComment> {
  static constexpr std::string_view name = "IntegrationReviewComment";
  static constexpr auto fields =
      std::make_tuple(json_field("id", &IntegrationReviewComment::id),
                      json_field("author", &IntegrationReviewComment::author),
                      json_field("body", &IntegrationReviewComment::body),
                      json_field("createdAt", &IntegrationReviewComment::created_at));
};

struct IntegrationReviewRequest {
  // "{provider}:{repositoryId}:{number}"; the repository id may hold colons
  // itself, so nothing ever takes it apart.
  std::string id;
  std::uint64_t number = 0;
  std::string provider;
  std::string repository_id;
  std::string repository_name;
  std::string title;
  std::string description;
  std::string author;
  std::string state;  // "open", "draft", "merged", "closed"
  std::string source_branch;
  std::string target_branch;
  std::string web_url;
  std::string created_at;
  std::string updated_at;
  std::vector<std::string> collaborators;
  std::optional<std::uint64_t> additions;
  std::optional<std::uint64_t> deletions;
  std::optional<std::uint64_t> changed_files;
  std::string merge_status;  // "checking", "mergeable", "conflicts", "blocked" or empty
  std::vector<IntegrationReviewComment> comments;
  // The source branch's head commit where the service reports it, so a
  // merge can be pinned to the head the user reviewed. Not part of the
  // array form.
  std::optional<std::string> head_sha;

  bool operator==(const IntegrationReviewRequest&) const = default;
};

template <>
struct JsonRecord<IntegrationReviewRequest> {
  static constexpr std::string_view name = "IntegrationReviewRequest";
  static constexpr auto fields =
      std::make_tuple(json_field("id", &IntegrationReviewRequest::id),
                      json_field("number", &IntegrationReviewRequest::number),
                      json_field("provider", &IntegrationReviewRequest::provider),
                      json_field("repositoryId", &IntegrationReviewRequest::repository_id),
                      json_field("repositoryName", &IntegrationReviewRequest::repository_name),
                      json_field("title", &IntegrationReviewRequest::title),
                      json_field("description", &IntegrationReviewRequest::description),
                      json_field("author", &IntegrationReviewRequest::author),
                      json_field("state", &IntegrationReviewRequest::state),
                      json_field("sourceBranch", &IntegrationReviewRequest::source_branch),
                      json_field("targetBranch", &IntegrationReviewRequest::target_branch),
                      json_field("webUrl", &IntegrationReviewRequest::web_url),
                      json_field("createdAt", &IntegrationReviewRequest::created_at),
                      json_field("updatedAt", &IntegrationReviewRequest::updated_at),
                      json_default_field("collaborators", &IntegrationReviewRequest::collaborators),
                      json_default_field("additions", &IntegrationReviewRequest::additions),
                      json_default_field("deletions", &IntegrationReviewRequest::deletions),
                      json_default_field("changedFiles", &IntegrationReviewRequest::changed_files),
                      json_default_field("mergeStatus", &IntegrationReviewRequest::merge_status),
                      json_default_field("comments", &IntegrationReviewRequest::comments),
                      json_object_field("headSha", &IntegrationReviewRequest::head_sha));
};

}  // namespace quarn
