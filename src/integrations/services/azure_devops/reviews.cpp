// Azure DevOps's pull requests: their list, project by project, the merge
// strategies and the actions, and the reading of their details and threads.
#include <algorithm>

#include "core/concurrency.h"
#include "git/refs/branch_names.h"
#include "http/service_address.h"
#include "integrations/lenient_json.h"
#include "integrations/repository_listing.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_readers.h"
#include "integrations/services/azure_devops/azure_devops.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

// Whatever is not recognised counts as "blocked", an empty status included. Callers that want to
// tell a missing status apart must test for it first, as azure_list_merge_status does.
std::string azure_detail_merge_status(std::string_view status) {
  if (status == "succeeded") return "mergeable";
  if (status == "conflicts") return "conflicts";
  if (status == "queued" || status == "notSet") return "checking";
  return "blocked";
}

// A list entry without a merge status keeps an empty one, meaning unknown, instead of falling
// through to "blocked".
std::string azure_list_merge_status(const Json& pull_request) {
  std::string status = json_string_at_path(pull_request, {"mergeStatus"});
  return status.empty() ? std::string() : azure_detail_merge_status(status);
}

// Combines the pull request's own fields with the repository it was matched to, which supplies the
// id, the name and the web address.
IntegrationReviewRequest azure_review_request_from_json(const Json& pull_request,
                                                        const IntegrationRepository& repository) {
  IntegrationReviewRequest request;
  request.number = json_u64_field(pull_request, "pullRequestId");
  request.provider = "azure-devops";
  request.repository_id = repository.id;
  request.repository_name = repository.full_name;
  // The identity is made from the three fields named here, so they must be set before this line.
  request.id = review_identity(request.provider, request.repository_id, request.number);
  request.title = json_string_at_path(pull_request, {"title"});
  request.description = json_string_at_path(pull_request, {"description"});
  request.author = json_string_at_path(pull_request, {"createdBy", "displayName"});
  std::string status = json_string_at_path(pull_request, {"status"});
  // "completed" is Azure's word for merged. The draft flag is consulted for active pull requests
  // alone, so an abandoned draft is "closed". Any other status, "abandoned" among them, also ends
  // as "closed".
  if (status == "completed") {
    request.state = "merged";
  } else if (status == "active") {
    request.state = json_is_true(json_member(pull_request, "isDraft")) ? "draft" : "open";
  } else {
    request.state = "closed";
  }
  request.source_branch = strip_refs_heads(json_string_at_path(pull_request, {"sourceRefName"}));
  request.target_branch = strip_refs_heads(json_string_at_path(pull_request, {"targetRefName"}));
  // Trailing slashes are dropped from the view, not from the repository, so that the joined
  // address has a single slash before "pullrequest".
  std::string_view web = repository.web_url;
  while (web.ends_with('/')) web.remove_suffix(1);
  request.web_url = std::string(web) + "/pullrequest/" + std::to_string(request.number);
  request.created_at = json_string_at_path(pull_request, {"creationDate"});
  // This is the closing date, so it is empty for a pull request that has none.
  // merge_azure_project_outcomes sorts by this field, and empty values come last there.
  request.updated_at = json_string_at_path(pull_request, {"closedDate"});
  request.collaborators = json_array_field_strings(pull_request, "reviewers", "displayName");
  request.merge_status = azure_list_merge_status(pull_request);
  request.head_sha = review_sha_at(pull_request, {"lastMergeSourceCommit", "commitId"});
  return request;
}

// Matches by repository id, not by name. No match gives nullopt, and the project listing uses that
// to drop pull requests of repositories outside the user's list.
std::optional<IntegrationReviewRequest> azure_review_request_for_repository(
    const Json& pull_request, const std::vector<IntegrationRepository>& repositories) {
  std::string id = json_string_at_path(pull_request, {"repository", "id"});
  for (const auto& repository : repositories) {
    if (repository.id == id) return azure_review_request_from_json(pull_request, repository);
  }
  return std::nullopt;
}

ReviewFields azure_review_fields(const Json& review) {
  ReviewFields fields;
  ReviewCleanupInfo& info = fields.info;
  info.source_branch = strip_refs_heads(json_string_at_path(review, {"sourceRefName"}), true);
  info.target_branch = strip_refs_heads(json_string_at_path(review, {"targetRefName"}), true);
  info.source_commit = json_string_at_path(review, {"lastMergeSourceCommit", "commitId"});
  // An abandoned pull request is finished too but does not count as merged.
  info.merged = json_string_at_path(review, {"status"}) == "completed";
  read_review_repository_fields(fields, json_member_or_empty(review, "repository"),
                                "defaultBranch");
  return fields;
}

// Returns the reason to refuse, or nullopt when the review does not come from a fork. The text is
// a string literal, so the view stays valid after the call.
std::optional<std::string_view> azure_fork_refusal(const Json& review) {
  if (json_present(review, "forkSource") != nullptr)
    return "Automatic cleanup is not supported for fork PRs. Disable cleanup for this PR.";
  return std::nullopt;
}

// Extends a copy of the address and leaves the caller's alone. The old query is dropped first, so
// parameters of the parent request are not inherited and api-version is not doubled. Callers pass
// their own parameters without api-version, because it is added here.
std::expected<Url, std::string> azure_url_below(const Url& url,
                                                const std::vector<std::string>& segments,
                                                const QueryPairs& query) {
  Url out = url;
  out.query.reset();
  if (!append_path_segments(out, segments)) return std::unexpected("Invalid Azure DevOps URL.");
  QueryPairs pairs = query;
  pairs.emplace_back("api-version", "7.1");
  append_query_pairs(out, pairs);
  return out;
}

// The project is the part of the name before the first slash, while the repository is addressed by
// its id. "Shop/web" with the id r1 and the number 7 gives the path
// Shop/_apis/git/repositories/r1/pullrequests/7.
std::expected<Url, std::string> azure_pull_request_url(std::string_view base_url,
                                                       std::string_view repository_name,
                                                       std::string_view repository_id,
                                                       std::uint64_t number) {
  auto slash = repository_name.find('/');
  // Without a slash, or with one in first place, there is no project to put in the path.
  if (slash == std::string_view::npos || slash == 0)
    return std::unexpected("Azure DevOps returned an invalid repository name.");
  auto base = parse_url(base_url);
  if (!base) return std::unexpected("Invalid Azure DevOps URL: " + base.error());
  return azure_url_below(
      *base, {std::string(repository_name.substr(0, slash)), "_apis", "git", "repositories",
              std::string(repository_id), "pullrequests", std::to_string(number)});
}

// Changes the reviewers by difference. With A and B present and B and C wanted, C is added, A is
// removed and B is not touched. That matters because the PUT carries a vote of 0, which would
// replace a vote B has already cast. There is no rollback: an error leaves the changes made so far
// in place.
std::expected<Json, std::string> replace_azure_reviewers(
    const IntegrationRequestContext& context, const Url& reviewers_url,
    const std::vector<IntegrationAssignee>& users, std::string_view kind) {
  auto holds_id = [](const std::vector<IntegrationAssignee>& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(),
                       [&](const IntegrationAssignee& user) { return user.id == id; });
  };
  QUARN_TRY(Json before, send_integration_json(context, "GET", reviewers_url, std::nullopt));
  QUARN_TRY(auto current, assignees_from_response(before, context.provider, kind));
  auto reviewer_url = [&](const std::string& id) -> std::expected<Url, std::string> {
    Url url = reviewers_url;
    if (!append_path_segments(url, {id})) return std::unexpected("Invalid reviewer URL.");
    return url;
  };
  // Additions come before removals, so a failed addition leaves the existing reviewers as they
  // were.
  for (const auto& user : users) {
    if (holds_id(current, user.id)) continue;
    QUARN_TRY(Url url, reviewer_url(user.id));
    QUARN_TRY(Json added,
              send_integration_json(context, "PUT", url, Json{{"id", user.id}, {"vote", 0}}));
  }
  // This walks the list read at the start, so reviewers added just above are not considered for
  // removal.
  for (const auto& reviewer : current) {
    if (holds_id(users, reviewer.id)) continue;
    QUARN_TRY(Url url, reviewer_url(reviewer.id));
    QUARN_TRY(Json removed, send_integration_json(context, "DELETE", url, std::nullopt));
  }
  // The list is read again, so the caller gets what the service now holds and not what was
  // requested.
  return send_integration_json(context, "GET", reviewers_url, std::nullopt);
}

// One listing covers a whole project, whichever repositories its pull requests belong to. The
// reader therefore has to assign each one to a repository in the scope and leaves out those that
// match none.
ReviewRequestList list_azure_project_review_requests(const AzureReviewScope& scope,
                                                     std::string_view project) {
  auto base = parse_url(scope.base_url);
  if (!base) return std::unexpected("Invalid Azure DevOps URL: " + base.error());
  Url url = *base;
  if (!append_path_segments(url, {std::string(project), "_apis", "git", "pullrequests"}))
    return std::unexpected("Invalid Azure DevOps URL.");
  const std::vector<IntegrationRepository>& repositories = scope.repositories;
  ReviewListing listing{
      "Azure DevOps",
      "pull request list",
      serialize_url(url),
      {},
      {{"searchCriteria.status", std::string(scope.status)},
       {"$top", "100"},
       {"api-version", "7.1"}},
      review_list_headers(provider_id::azure_devops, scope.username, scope.token),
      false,
      [&repositories](const Json& answer) {
        std::vector<IntegrationReviewRequest> records;
        // An answer of an unexpected shape yields no records here and is not reported as an error.
        if (!answer.is_object()) return records;
        auto value = answer.find("value");
        if (value == answer.end() || !value->is_array()) return records;
        for (const auto& pull_request : *value) {
          if (auto record = azure_review_request_for_repository(pull_request, repositories))
            records.push_back(std::move(*record));
        }
        return records;
      },
  };
  // The prefix names the project, so that a message still says where it came from after the
  // outcomes of several projects are joined.
  return fetch_review_list(scope.client, listing,
                           "Could not reach Azure DevOps project " + std::string(project) + ": ");
}

// Works through its projects one after another. A project that fails is stored as its own outcome,
// so the rest of the chunk is still read.
std::vector<ReviewRequestList> azure_project_worker(const AzureReviewScope& scope,
                                                    const std::vector<std::string>& chunk) {
  std::vector<ReviewRequestList> outcomes;
  outcomes.reserve(chunk.size());
  for (const auto& project : chunk) {
    outcomes.push_back(list_azure_project_review_requests(scope, project));
  }
  return outcomes;
}

// Sorting puts equal names side by side, which std::unique needs to remove them. "B/x", "A/y" and
// "B/z" give A and B, so B is requested once. A name without a slash has no project and is
// skipped.
std::vector<std::string> azure_projects(const std::vector<IntegrationRepository>& repositories) {
  std::vector<std::string> projects;
  for (const auto& repository : repositories) {
    auto slash = repository.full_name.find('/');
    if (slash != std::string::npos) projects.push_back(repository.full_name.substr(0, slash));
  }
  std::sort(projects.begin(), projects.end());
  projects.erase(std::unique(projects.begin(), projects.end()), projects.end());
  return projects;
}

std::vector<std::vector<std::string>> azure_project_chunks(
    const std::vector<std::string>& projects) {
  std::vector<std::vector<std::string>> chunks;
  if (projects.empty()) return chunks;
  // Rounds up so that there are at most eight chunks, and so at most eight workers. Five projects
  // give a size of 1 and five chunks. Twenty give (20 + 7) / 8 = 3, which makes six chunks of
  // three and one of two.
  std::size_t size = (projects.size() + 7) / 8;
  for (std::size_t at = 0; at < projects.size(); at += size) {
    // The end is clamped for the last chunk: with twenty projects it starts at 18 and stops at 20,
    // not 21.
    auto end = projects.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, projects.size()));
    chunks.emplace_back(projects.begin() + static_cast<std::ptrdiff_t>(at), end);
  }
  return chunks;
}

// One success is enough for a result, even an empty list, and the errors of the other projects are
// then dropped. An error is returned only if there were outcomes and none succeeded.
ReviewRequestList merge_azure_project_outcomes(const std::vector<ReviewRequestList>& outcomes) {
  std::vector<IntegrationReviewRequest> records;
  std::vector<std::string> messages;
  bool any_succeeded = false;
  for (const auto& outcome : outcomes) {
    if (outcome) {
      any_succeeded = true;
      records.insert(records.end(), outcome->begin(), outcome->end());
    } else {
      messages.push_back(outcome.error());
    }
  }
  if (any_succeeded || messages.empty()) {
    // The dates are compared as text, which puts the newest first as long as they share one
    // year-first format. Equal dates keep the order of the outcomes.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.updated_at > b.updated_at; });
    return records;
  }
  // Only the first three messages are spelled out. Five failures give three messages followed by
  // "; and 2 more project request(s) failed."
  std::string joined;
  for (std::size_t i = 0; i < messages.size() && i < 3; ++i) {
    if (i > 0) joined += "; ";
    joined += messages[i];
  }
  if (messages.size() > 3)
    joined += "; and " + std::to_string(messages.size() - 3) + " more project request(s) failed.";
  return std::unexpected(joined);
}

// Finds the projects through the user's repositories, splits them among workers and merges what
// they return. An unknown state is refused before the first request, and a failure to list the
// repositories ends the call.
ReviewRequestList list_azure_review_requests(const HttpClient& client, std::string_view base_url,
                                             std::string_view username, std::string_view token,
                                             std::string_view state) {
  std::string_view status;
  if (state == "open") {
    status = "active";
  } else if (state == "merged") {
    status = "completed";
  } else if (state == "closed") {
    status = "abandoned";
  } else {
    return std::unexpected("Unsupported review state.");
  }
  QUARN_TRY(auto repositories, list_azure_repositories(client, base_url, username, token));
  auto chunks = azure_project_chunks(azure_projects(repositories));
  // Without projects there is nothing to ask, and the answer is an empty list, not an error.
  if (chunks.empty()) return std::vector<IntegrationReviewRequest>{};

  // The workers capture the scope and their chunk by reference. Both must stay in place and
  // unchanged until the loop below has joined each worker.
  AzureReviewScope scope{client, base_url, username, token, status, repositories};
  using ChunkOutcome = std::expected<std::vector<ReviewRequestList>, std::string>;
  std::vector<std::future<ChunkOutcome>> workers;
  workers.reserve(chunks.size());
  for (const auto& chunk : chunks) {
    workers.push_back(start_side_work(
        [&scope, &chunk]() -> ChunkOutcome { return azure_project_worker(scope, chunk); }));
  }
  std::vector<ReviewRequestList> outcomes;
  // Joining in the order of starting makes the order of the outcomes independent of which worker
  // finishes first.
  for (auto& worker : workers) {
    auto chunk = join_side_work(std::move(worker), "Azure DevOps project worker failed.");
    if (!chunk) {
      // A worker that fails as a whole counts as one failed outcome, however many projects it had.
      // The loop goes on, because the remaining workers still have to be joined.
      outcomes.push_back(std::unexpected(chunk.error()));
      continue;
    }
    for (auto& outcome : *chunk) outcomes.push_back(std::move(outcome));
  }
  return merge_azure_project_outcomes(outcomes);
}

namespace azure_devops_table {
namespace {

// An Azure DevOps read whose failure is reported without the action's
// template.
std::expected<Json, std::string> azure_read(const ReviewTarget& target, Url url,
                                            std::string_view unreadable) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = review_headers(target.provider, target.username, target.token);
  auto response = send_service_request(target.client, request);
  if (!response) return std::unexpected("Could not reach Azure DevOps: " + response.error());
  if (!response->succeeded())
    return std::unexpected(provider_status_error(*response, "Azure DevOps"));
  auto answer = read_json_body(response->body);
  if (!answer) return std::unexpected(std::string(unreadable) + answer.error());
  return answer;
}

// Azure records an approval as a vote on a reviewer entry, and that entry is addressed by user id.
// The id of the token's owner is therefore read from the connection data before the vote is sent.
std::expected<void, std::string> approve_on_azure(const ReviewTarget& target,
                                                  const Url& pull_request) {
  auto base = parse_url(target.base_url);
  if (!base) return std::unexpected("Invalid Azure DevOps URL: " + base.error());
  Url connection = *base;
  connection.query.reset();
  if (!append_path_segments(connection, {"_apis", "connectionData"}))
    return std::unexpected("Invalid Azure DevOps URL.");
  append_query_pairs(connection,
                     {{"connectOptions", "1"}, {"lastChangeId", "-1"}, {"lastChangeId64", "-1"}});
  QUARN_TRY(auto identity, azure_read(target, std::move(connection),
                                      "Azure DevOps returned an unreadable identity: "));
  std::string user = json_string_at_path(identity, {"authenticatedUser", "id"});
  // An empty id must not reach the next line, where it would become the last segment of the
  // reviewer address.
  if (user.empty()) return std::unexpected("Azure DevOps did not return the authenticated user.");
  QUARN_TRY(Url reviewer, azure_url_below(pull_request, {"reviewers", user}));
  return send_review_action(target, "approve", "PUT", std::move(reviewer), Json{{"vote", 10}});
}

// The number of files in the latest iteration's changes; nothing when any
// of the two reads fails.
std::optional<std::uint64_t> azure_changed_files(const HttpClient& client,
                                                 const IntegrationAccount& account,
                                                 const Url& pull_request) {
  auto iterations_url = azure_url_below(pull_request, {"iterations"});
  if (!iterations_url) return std::nullopt;
  auto iterations = review_get(client, account, *iterations_url);
  if (!iterations || !iterations->succeeded()) return std::nullopt;
  auto list = read_json_body(iterations->body);
  if (!list || !list->is_object()) return std::nullopt;
  auto value = list->find("value");
  // The check for an empty list is needed because back() on one is undefined.
  if (value == list->end() || !value->is_array() || value->empty()) return std::nullopt;
  // The last entry is taken as the latest iteration. Its id, not its position, goes into the next
  // address: an id of 3 asks for iterations/3/changes.
  auto latest = json_count(value->back(), "id");
  if (!latest) return std::nullopt;
  auto changes_url =
      azure_url_below(*iterations_url, {std::to_string(*latest), "changes"}, {{"$top", "2000"}});
  if (!changes_url) return std::nullopt;
  auto changes = review_get(client, account, *changes_url);
  if (!changes || !changes->succeeded()) return std::nullopt;
  auto answer = read_json_body(changes->body);
  if (!answer) return std::nullopt;
  if (answer->is_object()) {
    auto entries = answer->find("changeEntries");
    // The count is the number of entries in this one answer; no further page is requested.
    if (entries != answer->end() && entries->is_array()) return entries->size();
  }
  // A readable answer without a change list counts as zero files, which differs from the nullopt
  // of a failed read.
  return 0;
}

}  // namespace

// "default" gives an empty object, so no strategy is named and the choice is left to the service.
// An unknown method gives nullopt, which keeps it distinct from "default".
std::optional<Json> merge_body(std::string_view method) {
  if (method == "default") return Json::object();
  std::string_view strategy = method == "merge"          ? "noFastForward"
                              : method == "squash"       ? "squash"
                              : method == "rebase"       ? "rebase"
                              : method == "rebase-merge" ? "rebaseMerge"
                                                         : "";
  if (strategy.empty()) return std::nullopt;
  return Json{{"completionOptions", Json{{"mergeStrategy", std::string(strategy)}}}};
}

std::expected<void, std::string> run_review_action(const ReviewTarget& target,
                                                   const ReviewAction& action) {
  QUARN_TRY(Url url, review_action_url(target));
  if (action.action == "approve") return approve_on_azure(target, url);
  if (action.action == "merge") {
    // A head commit given by the caller is used as it is, which ties the merge to the commit the
    // caller saw. Without one, the pull request is read and its current source commit is taken
    // instead.
    std::string commit(action.head_commit);
    if (commit.empty()) {
      QUARN_TRY(auto pull_request,
                azure_read(target, url, "Azure DevOps returned an unreadable pull request: "));
      commit = json_string_at_path(pull_request, {"lastMergeSourceCommit", "commitId"});
      if (commit.empty())
        return std::unexpected("Azure DevOps did not return the current source commit.");
    }
    // Completion is a change of status, so the status and the expected source commit are added to
    // the body that holds the merge options.
    QUARN_TRY(auto body, merge_request_body(target.provider, action.merge_method));
    body["status"] = "completed";
    body["lastMergeSourceCommit"] = Json{{"commitId", commit}};
    return send_review_action(target, action.action, "PATCH", std::move(url), body);
  }
  // Closing and reopening are the same PATCH with opposite statuses, and neither needs the source
  // commit.
  if (action.action == "close")
    return send_review_action(target, action.action, "PATCH", url, Json{{"status", "abandoned"}});
  if (action.action == "reopen")
    return send_review_action(target, action.action, "PATCH", url, Json{{"status", "active"}});
  return std::unexpected(std::string(unsupported_review_action));
}

// Fills in what the detail answer adds to a request. The file count takes up to two more reads,
// and their failure leaves the count empty without failing the details. The merge status goes
// straight through the detail mapping, so a missing one shows as "blocked".
std::expected<void, std::string> read_review_details(const ReviewDetailsRead& read,
                                                     const Json& detail,
                                                     IntegrationReviewRequest& request) {
  auto changed = azure_changed_files(read.client, read.account, read.url);
  request.collaborators = json_array_field_strings(detail, "reviewers", "displayName");
  request.changed_files = changed;
  request.merge_status = azure_detail_merge_status(json_string_at_path(detail, {"mergeStatus"}));
  request.head_sha = json_string_at_path(detail, {"lastMergeSourceCommit", "commitId"});
  return {};
}

// Flattens the threads into one list, in the order of the answer. A thread or answer of an
// unexpected shape is passed over without an error.
std::vector<IntegrationReviewComment> read_review_comments(const Json& answer) {
  std::vector<IntegrationReviewComment> comments;
  if (!answer.is_object()) return comments;
  auto threads = answer.find("value");
  if (threads == answer.end() || !threads->is_array()) return comments;
  for (const auto& thread : *threads) {
    if (!thread.is_object()) continue;
    auto items = thread.find("comments");
    if (items == thread.end() || !items->is_array()) continue;
    for (const auto& item : *items) {
      // The type is tested first because value() works on objects alone. Deleted comments stay in
      // Azure's answer, marked by this flag, and are left out here.
      if (item.is_object() && item.value("isDeleted", Json()) == Json(true)) continue;
      auto comment = review_comment_from(item, "author", "displayName", "content", "publishedDate");
      // Comment ids are numbered within their thread, so the thread's id is put in front to keep
      // them apart: comment 1 of thread 12 becomes "12:1".
      comment.id = json_id_string(thread) + ":" + json_id_string(item);
      comments.push_back(std::move(comment));
    }
  }
  return comments;
}

}  // namespace azure_devops_table
}  // namespace quarn
