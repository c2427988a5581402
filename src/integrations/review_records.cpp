/*
 * Converts review requests between their C++ records and the JSON exchanged with the interface,
 * and builds Azure DevOps pull request URLs. Encoding writes every key even when a value is
 * unknown, using null for it, and the list encoder reuses the single-record one. Reading an
 * argument goes through the general record reader first and then takes the head commit in a second
 * step. The pull request URL is built on the general helper that adds the API version.
 */
#include "integrations/review_records.h"

namespace quarn {
namespace {

// Null means the count is unknown, which keeps it apart from a known 0.
Json count_json(const std::optional<std::uint64_t>& count) {
  return count ? Json(*count) : Json(nullptr);
}

Json comment_json(const IntegrationReviewComment& comment) {
  return Json{{"id", comment.id},
              {"author", comment.author},
              {"body", comment.body},
              {"createdAt", comment.created_at}};
}

}  // namespace

Json encode_review_request_response(const IntegrationReviewRequest& request) {
  Json out = Json::object();
  out["id"] = request.id;
  out["number"] = request.number;
  out["provider"] = request.provider;
  out["repositoryId"] = request.repository_id;
  out["repositoryName"] = request.repository_name;
  out["title"] = request.title;
  out["description"] = request.description;
  out["author"] = request.author;
  out["state"] = request.state;
  out["sourceBranch"] = request.source_branch;
  out["targetBranch"] = request.target_branch;
  out["webUrl"] = request.web_url;
  out["createdAt"] = request.created_at;
  out["updatedAt"] = request.updated_at;
  // Set before the loop so that a request without collaborators still gives an empty array.
  out["collaborators"] = Json::array();
  for (const auto& name : request.collaborators) out["collaborators"].push_back(name);
  out["additions"] = count_json(request.additions);
  out["deletions"] = count_json(request.deletions);
  out["changedFiles"] = count_json(request.changed_files);
  out["mergeStatus"] = request.merge_status;
  out["comments"] = json_array_of(request.comments, comment_json);
  out["headSha"] = request.head_sha ? Json(*request.head_sha) : Json(nullptr);
  return out;
}

Json encode_review_request_list_response(const std::vector<IntegrationReviewRequest>& requests) {
  return json_array_of(requests, encode_review_request_response);
}

std::expected<IntegrationReviewRequest, std::string> read_review_request_arg(
    const CommandContext& call, std::string_view key) {
  QUARN_TRY(auto request, read_arg<IntegrationReviewRequest>(call, key));
  const Json& value = call.args.at(std::string(key));
  if (value.is_object()) {
    // A missing key leaves the record as the reader returned it. A present one is read as an
    // optional string, since the encoder above writes null for an unknown commit, and a wrong type
    // fails with the same kind of message as other bad arguments.
    if (auto head = value.find("headSha"); head != value.end()) {
      auto sha = JsonReader<std::optional<std::string>>::read(*head);
      if (!sha)
        return std::unexpected(invalid_args_message(key, call.command, sha.error().message));
      request.head_sha = std::move(*sha);
    }
  }
  return request;
}

std::expected<Url, std::string> azure_url_below(const Url& url,
                                                const std::vector<std::string>& segments,
                                                const QueryPairs& query) {
  Url out = url;
  // The base URL's own query is dropped, so the result carries only the caller's pairs followed by
  // the API version.
  out.query.reset();
  if (!append_path_segments(out, segments)) return std::unexpected("Invalid Azure DevOps URL.");
  QueryPairs pairs = query;
  pairs.emplace_back("api-version", "7.1");
  append_query_pairs(out, pairs);
  return out;
}

std::expected<Url, std::string> azure_pull_request_url(std::string_view base_url,
                                                       std::string_view repository_name,
                                                       std::string_view repository_id,
                                                       std::uint64_t number) {
  auto slash = repository_name.find('/');
  // Only the part before the first slash is used, as the project. "shop/web" with number 12 gives
  // the path shop/_apis/git/repositories/<id>/pullrequests/12, while "shop" and "/web" are
  // refused.
  if (slash == std::string_view::npos || slash == 0)
    return std::unexpected("Azure DevOps returned an invalid repository name.");
  auto base = parse_url(base_url);
  if (!base) return std::unexpected("Invalid Azure DevOps URL: " + base.error());
  return azure_url_below(
      *base, {std::string(repository_name.substr(0, slash)), "_apis", "git", "repositories",
              std::string(repository_id), "pullrequests", std::to_string(number)});
}

}  // namespace quarn
