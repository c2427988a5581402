#include "integrations/reviews/review_readers.h"

#include <charconv>

#include "integrations/base_url.h"
#include "integrations/lenient_json.h"

namespace quarn {
namespace {

std::string text_at(const Json& value, const std::vector<std::string_view>& keys) {
  return json_string_at_path(value, keys);
}

std::uint64_t number_at(const Json& value, std::string_view key) {
  return json_count(value, key).value_or(0);
}

bool flag_at(const Json& value, std::string_view key) {
  if (!value.is_object()) return false;
  auto found = value.find(std::string(key));
  return found != value.end() && found->is_boolean() && found->get<bool>();
}

// Present with a value other than null.
const Json* present(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(std::string(key));
  if (found == value.end() || found->is_null()) return nullptr;
  return &*found;
}

bool has_member(const Json& value, std::string_view key) {
  return value.is_object() && value.contains(std::string(key));
}

std::optional<std::string> sha_at(const Json& value, const std::vector<std::string_view>& keys) {
  std::string sha = text_at(value, keys);
  if (sha.empty()) return std::nullopt;
  return sha;
}

std::string identity(std::string_view provider, std::string_view repository_id,
                     std::uint64_t number) {
  return std::string(provider) + ":" + std::string(repository_id) + ":" + std::to_string(number);
}

// Gitea names a branch by `ref`, falling back to `label` when `ref` is empty.
std::string gitea_branch(const Json& pull_request, std::string_view side) {
  std::string ref = text_at(pull_request, {side, "ref"});
  return ref.empty() ? text_at(pull_request, {side, "label"}) : ref;
}

}  // namespace

std::optional<std::uint64_t> read_decimal_count(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string> json_array_field_strings(const Json& object, std::string_view key,
                                                  std::string_view field) {
  std::vector<std::string> names;
  if (!object.is_object()) return names;
  auto array = object.find(std::string(key));
  if (array == object.end() || !array->is_array()) return names;
  for (const auto& element : *array) {
    std::string name = text_at(element, {field});
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

std::string gitlab_detail_merge_status(std::string_view status) {
  if (status == "mergeable" || status == "can_be_merged") return "mergeable";
  if (status == "conflict" || status == "conflicts") return "conflicts";
  if (status == "checking" || status == "unchecked" || status == "preparing") return "checking";
  return "blocked";
}

std::string azure_detail_merge_status(std::string_view status) {
  if (status == "succeeded") return "mergeable";
  if (status == "conflicts") return "conflicts";
  if (status == "queued" || status == "notSet") return "checking";
  return "blocked";
}

std::string gitlab_list_merge_status(const Json& merge_request) {
  std::string status = text_at(merge_request, {"detailed_merge_status"});
  return status.empty() ? std::string() : gitlab_detail_merge_status(status);
}

std::string azure_list_merge_status(const Json& pull_request) {
  std::string status = text_at(pull_request, {"mergeStatus"});
  return status.empty() ? std::string() : azure_detail_merge_status(status);
}

std::string mergeable_flag_status(const Json& pull_request) {
  const Json* mergeable = present(pull_request, "mergeable");
  if (mergeable == nullptr || !mergeable->is_boolean()) return "checking";
  return mergeable->get<bool>() ? "mergeable" : "conflicts";
}

std::optional<IntegrationReviewRequest> github_review_request_from_json(const Json& item) {
  if (!has_member(item, "pull_request")) return std::nullopt;
  IntegrationReviewRequest request;
  request.number = number_at(item, "number");
  request.provider = "github";
  request.repository_id = text_at(item, {"repository_url"});
  request.repository_name = full_name_from_repository_url(request.repository_id);
  request.id = identity(request.provider, request.repository_id, request.number);
  request.title = text_at(item, {"title"});
  request.description = text_at(item, {"body"});
  request.author = text_at(item, {"user", "login"});
  if (present(item["pull_request"], "merged_at") != nullptr) {
    request.state = "merged";
  } else if (text_at(item, {"state"}) == "open") {
    request.state = flag_at(item, "draft") ? "draft" : "open";
  } else {
    request.state = "closed";
  }
  request.web_url = text_at(item, {"html_url"});
  request.created_at = text_at(item, {"created_at"});
  request.updated_at = text_at(item, {"updated_at"});
  request.head_sha = sha_at(item, {"head", "sha"});
  return request;
}

std::optional<IntegrationReviewRequest> gitea_review_request_from_json(const Json& item) {
  if (!has_member(item, "pull_request")) return std::nullopt;
  const Json& pull_request = item["pull_request"];
  IntegrationReviewRequest request;
  request.number = number_at(item, "number");
  request.provider = "gitea";
  if (auto id = json_count(item.value("repository", Json::object()), "id"))
    request.repository_id = std::to_string(*id);
  request.repository_name = text_at(item, {"repository", "full_name"});
  request.id = identity(request.provider, request.repository_id, request.number);
  request.title = text_at(item, {"title"});
  request.description = text_at(item, {"body"});
  request.author = text_at(item, {"user", "login"});
  if (present(pull_request, "merged_at") != nullptr) {
    request.state = "merged";
  } else {
    request.state = text_at(item, {"state"}) == "open" ? "open" : "closed";
  }
  request.source_branch = gitea_branch(pull_request, "head");
  request.target_branch = gitea_branch(pull_request, "base");
  request.web_url = text_at(item, {"html_url"});
  request.created_at = text_at(item, {"created_at"});
  request.updated_at = text_at(item, {"updated_at"});
  if (const Json* mergeable = present(pull_request, "mergeable");
      mergeable != nullptr && mergeable->is_boolean()) {
    request.merge_status = mergeable->get<bool>() ? "mergeable" : "conflicts";
  }
  request.head_sha = sha_at(pull_request, {"head", "sha"});
  if (!request.head_sha) request.head_sha = sha_at(item, {"head", "sha"});
  return request;
}

IntegrationReviewRequest gitlab_review_request_from_json(std::string_view provider,
                                                         const Json& merge_request) {
  IntegrationReviewRequest request;
  request.number = number_at(merge_request, "iid");
  request.provider = std::string(provider);
  if (auto id = json_count(merge_request, "project_id")) {
    request.repository_id = std::to_string(*id);
  } else {
    request.repository_id = text_at(merge_request, {"project_id"});
  }
  std::string reference = text_at(merge_request, {"references", "full"});
  auto bang = reference.rfind('!');
  request.repository_name = bang == std::string::npos ? reference : reference.substr(0, bang);
  request.id = identity(request.provider, request.repository_id, request.number);
  request.title = text_at(merge_request, {"title"});
  request.description = text_at(merge_request, {"description"});
  request.author = text_at(merge_request, {"author", "name"});
  std::string state = text_at(merge_request, {"state"});
  if (state == "opened") {
    bool draft = flag_at(merge_request, "draft") || flag_at(merge_request, "work_in_progress");
    request.state = draft ? "draft" : "open";
  } else {
    request.state = state == "merged" ? "merged" : "closed";
  }
  request.source_branch = text_at(merge_request, {"source_branch"});
  request.target_branch = text_at(merge_request, {"target_branch"});
  request.web_url = text_at(merge_request, {"web_url"});
  request.created_at = text_at(merge_request, {"created_at"});
  request.updated_at = text_at(merge_request, {"updated_at"});
  request.collaborators = json_array_field_strings(merge_request, "reviewers", "name");
  request.changed_files = read_decimal_count(text_at(merge_request, {"changes_count"}));
  request.merge_status = gitlab_list_merge_status(merge_request);
  request.head_sha = sha_at(merge_request, {"sha"});
  return request;
}

IntegrationReviewRequest azure_review_request_from_json(const Json& pull_request,
                                                        const IntegrationRepository& repository) {
  IntegrationReviewRequest request;
  request.number = number_at(pull_request, "pullRequestId");
  request.provider = "azure-devops";
  request.repository_id = repository.id;
  request.repository_name = repository.full_name;
  request.id = identity(request.provider, request.repository_id, request.number);
  request.title = text_at(pull_request, {"title"});
  request.description = text_at(pull_request, {"description"});
  request.author = text_at(pull_request, {"createdBy", "displayName"});
  std::string status = text_at(pull_request, {"status"});
  if (status == "completed") {
    request.state = "merged";
  } else if (status == "active") {
    request.state = flag_at(pull_request, "isDraft") ? "draft" : "open";
  } else {
    request.state = "closed";
  }
  request.source_branch = strip_refs_heads(text_at(pull_request, {"sourceRefName"}));
  request.target_branch = strip_refs_heads(text_at(pull_request, {"targetRefName"}));
  std::string_view web = repository.web_url;
  while (web.ends_with('/')) web.remove_suffix(1);
  request.web_url = std::string(web) + "/pullrequest/" + std::to_string(request.number);
  request.created_at = text_at(pull_request, {"creationDate"});
  request.updated_at = text_at(pull_request, {"closedDate"});
  request.collaborators = json_array_field_strings(pull_request, "reviewers", "displayName");
  request.merge_status = azure_list_merge_status(pull_request);
  request.head_sha = sha_at(pull_request, {"lastMergeSourceCommit", "commitId"});
  return request;
}

std::optional<IntegrationReviewRequest> azure_review_request_for_repository(
    const Json& pull_request, const std::vector<IntegrationRepository>& repositories) {
  std::string id = text_at(pull_request, {"repository", "id"});
  for (const auto& repository : repositories) {
    if (repository.id == id) return azure_review_request_from_json(pull_request, repository);
  }
  return std::nullopt;
}

std::vector<IntegrationReviewRequest> collect_gitea_review_requests(const Json& items,
                                                                    std::string_view state) {
  std::vector<IntegrationReviewRequest> records;
  if (!items.is_array()) return records;
  for (const auto& item : items) {
    auto record = gitea_review_request_from_json(item);
    if (record && (state == "open" || record->state == state))
      records.push_back(std::move(*record));
  }
  return records;
}

std::vector<IntegrationReviewRequest> collect_github_review_requests(const Json* items,
                                                                     std::string_view state) {
  std::vector<IntegrationReviewRequest> records;
  if (items == nullptr || !items->is_array()) return records;
  for (const auto& item : *items) {
    auto record = github_review_request_from_json(item);
    if (!record) continue;
    if (state != "open") record->state = std::string(state);
    records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace quarn
