// Reading a repository's status: one `status` run, the content pairing of
// files moved behind git's back, and the markers of stopped operations.
#include "git/status.h"

namespace quarn {

namespace {

// An absent value is written as an explicit null, so the key stays in the object and a reader
// finds the same set of keys in every record.
Json optional_text(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json optional_status(const std::optional<FileStatus>& value) {
  return value ? Json(file_status_text(*value)) : Json(nullptr);
}

}  // namespace

// The two sides are converted independently: a file with a staged status and no unstaged one gets
// its status text in the first and null in the second.
Json status_file_json(const StatusFile& file) {
  Json json = Json::object();
  json["path"] = file.path;
  json["old_path"] = optional_text(file.old_path);
  json["staged"] = optional_status(file.staged);
  json["unstaged"] = optional_status(file.unstaged);
  return json;
}

Json repo_status_json(const RepoStatus& status) {
  Json files = Json::array();
  // The value was made an array just above, so its underlying vector can be reached and sized once
  // instead of growing on each push.
  files.get_ref<Json::array_t&>().reserve(status.files.size());
  for (const StatusFile& file : status.files) files.push_back(status_file_json(file));
  Json json = Json::object();
  json["repo_path"] = status.repo_path;
  json["current_branch"] = optional_text(status.current_branch);
  json["upstream"] = optional_text(status.upstream);
  json["ahead"] = status.ahead;
  json["behind"] = status.behind;
  // Moved because the list is not used again, which saves a copy of all the file records.
  json["files"] = std::move(files);
  json["clean"] = status.clean;
  json["rebase_in_progress"] = status.rebase_in_progress;
  json["cherry_pick_in_progress"] = status.cherry_pick_in_progress;
  json["merge_in_progress"] = status.merge_in_progress;
  return json;
}

std::string encode_repo_status_response(const RepoStatus& status) {
  return write_json(repo_status_json(status));
}

}  // namespace quarn
