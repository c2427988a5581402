#include "git/history/file_history.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <future>
#include <mutex>
#include <span>
#include <thread>

#include "core/concurrency.h"
#include "core/text.h"
#include "core/words.h"
#include "git/repository/repo.h"
#include "git/runner/finish_request.h"
#include "git/runner/long_runs.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

constexpr std::uint32_t default_history_limit = 100;
constexpr std::uint32_t max_history_limit = 500;
constexpr char record_end = '\x1e';
constexpr char history_field_separator = '\x1f';
constexpr std::size_t history_field_count = 8;

std::vector<std::string> history_log_arguments(std::uint32_t count) {
  return git_args(plain_output_config, literal_pathspecs, "log", plain_output_options,
                  "--decorate=short",
                  "--pretty=format:%H%x1f%h%x1f%an%x1f%ae%x1f%aI%x1f%D%x1f%P%x1f%s%x1e", "-n",
                  std::to_string(count));
}

std::vector<std::string> index_listing_arguments() {
  return {"ls-files", "-z", "--cached", "--deleted"};
}

std::vector<std::string> commit_files_arguments() {
  return git_args(plain_output_config, "diff-tree", plain_output_options, "--root",
                  "--no-commit-id", "--name-status", "-r", "-M", "-z");
}

std::vector<std::string> worktree_compare_arguments(const std::string& commit,
                                                    const std::string& file) {
  return git_args(plain_output_config, literal_pathspecs, "diff", plain_output_options, "--quiet",
                  commit, "--", file);
}

// diff-tree copies a line that is not an object name to its output as is,
// and flushes it: written after a commit id it marks the end of that
// commit's listing. No listed path can start with "/", so the marker at the
// start of a NUL-separated token is unambiguous.
constexpr std::string_view history_end_marker = "/quarn-end\n";

std::optional<std::size_t> history_listing_end(std::string_view output) {
  if (!output.ends_with(history_end_marker)) return std::nullopt;
  std::size_t at = output.size() - history_end_marker.size();
  if (at != 0 && output[at - 1] != '\0') return std::nullopt;
  return output.size();
}

std::uint32_t effective_limit(std::optional<std::uint32_t> limit) {
  if (!limit) return default_history_limit;
  if (*limit == 0) return 1;
  return std::min(*limit, max_history_limit);
}

// The index still lists the files of a folder that was removed from disk.
std::expected<bool, std::string> is_folder_in_index(const std::string& root,
                                                    const std::string& file) {
  auto listing = run_git(root, index_listing_arguments());
  if (!listing) return std::unexpected(std::move(listing.error()));
  std::string prefix = normalize_repo_path(file) + "/";
  std::string_view rest = *listing;
  while (!rest.empty()) {
    std::size_t end = rest.find('\0');
    std::string_view piece = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (piece.empty()) continue;
    if (normalize_repo_path(to_valid_utf8(piece)).starts_with(prefix)) return true;
  }
  return false;
}

bool is_directory_on_disk(const std::string& root, const std::string& file) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::path(root) / file, error);
}

bool is_regular_file_without_following(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

void to_json(Json& json, const FileHistoryEntry& entry) {
  json = Json(entry.commit);
  json.get_ref<Json::object_t&>().emplace_back("matches_working_tree", entry.matches_working_tree);
}

Json file_history_json(const std::vector<FileHistoryEntry>& entries) {
  std::string text = "[";
  for (const FileHistoryEntry& entry : entries) {
    if (text.size() > 1) text += ',';
    append_json(text, entry.commit);
    text.pop_back();
    text += entry.matches_working_tree ? ",\"matches_working_tree\":true}"
                                       : ",\"matches_working_tree\":false}";
  }
  text += ']';
  return prewritten_json(std::move(text));
}

std::string normalize_repo_path(std::string_view path) {
  std::string normalized(path);
  std::replace(normalized.begin(), normalized.end(), '\\', '/');
  std::size_t start = normalized.find_first_not_of('/');
  if (start == std::string::npos) return {};
  std::size_t end = normalized.find_last_not_of('/');
  return normalized.substr(start, end - start + 1);
}

std::expected<std::optional<CommitInfo>, std::string> parse_file_history_record(
    std::string_view piece) {
  // 0x1E can't be part of a multi-byte sequence, so decoding each piece
  // gives what decoding the whole output would.
  const std::string text = to_valid_utf8(piece);
  const std::string_view record = trim(text);
  if (record.empty()) return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t separator = record.find(history_field_separator, start);
    parts.push_back(record.substr(start, separator - start));
    if (separator == std::string_view::npos) break;
    start = separator + 1;
  }
  if (parts.size() != history_field_count)
    return std::unexpected("Unexpected Git log entry: " + std::string(record));
  CommitInfo commit;
  commit.hash = parts[0];
  commit.short_hash = parts[1];
  commit.author_name = parts[2];
  commit.author_email = parts[3];
  commit.date = parts[4];
  commit.refs = split_decorations(parts[5]);
  for (std::string_view parent : split_words(parts[6])) commit.parents.emplace_back(parent);
  commit.summary = parts[7];
  return commit;
}

std::expected<std::vector<CommitInfo>, std::string> parse_file_history_records(
    std::string_view output) {
  std::vector<CommitInfo> commits;
  while (!output.empty()) {
    std::size_t end = output.find(record_end);
    QUARN_TRY(auto commit, parse_file_history_record(output.substr(0, end)));
    if (commit) commits.push_back(std::move(*commit));
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
  }
  return commits;
}

std::expected<std::vector<ChangedFile>, std::string> CommitFileLister::list(
    std::string_view commit, const WaitCheck& check) {
  if (!process_) {
    // A cancelled walk starts no further child: its listers would otherwise
    // start and kill one for every commit still queued.
    if (check) {
      if (auto checked = check(); !checked) return std::unexpected(std::move(checked.error()));
    }
    std::vector<std::string> args = commit_files_arguments();
    args.emplace_back("--stdin");
    auto started = LongLivedGitChild::start(root_, args);
    if (!started) return std::unexpected(std::move(started.error()));
    process_.emplace(std::move(*started));
  }
  std::string request(commit);
  request += '\n';
  request += history_end_marker;
  auto answer = process_->exchange(request, history_listing_end, check, default_git_context);
  if (!answer) {
    process_.reset();
    return std::unexpected(std::move(answer.error()));
  }
  answer->resize(answer->size() - history_end_marker.size());
  return parse_name_status(*answer);
}

std::expected<std::vector<ChangedFile>, std::string> list_commit_files(std::string_view root,
                                                                       std::string_view commit) {
  auto output = run_git(root, git_args(without_fsmonitor, commit_files_arguments(), commit));
  if (!output) return std::unexpected(std::move(output.error()));
  return parse_name_status(*output);
}

namespace {

// Lists the files of the history's commits on a few "diff-tree --stdin"
// children at once while git's log is still walking, each answer kept at
// its commit's place. Listing the commits of a long history one by one
// would cost about as much again as the log itself.
class CommitListingPool {
 public:
  using Listing = std::expected<std::vector<ChangedFile>, std::string>;

  CommitListingPool(const std::string& root, const std::optional<CancelToken>& token)
      : root_(root), token_(token), worker_limit_(file_lister_count()) {}
  CommitListingPool(const CommitListingPool&) = delete;
  CommitListingPool& operator=(const CommitListingPool&) = delete;
  // Abandons what is left; each worker's child is killed with its lister.
  ~CommitListingPool() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      abandoned_ = true;
    }
    wake_.notify_all();
  }

  void add(std::size_t index, std::string commit) {
    {
      std::lock_guard lock(mutex_);
      if (results_.size() <= index) results_.resize(index + 1);
      queue_.emplace_back(index, std::move(commit));
      if (workers_.size() < std::min(worker_limit_, queue_.size() + busy_)) {
        workers_.emplace_back([this] { work(); });
      }
    }
    wake_.notify_one();
  }

  // Waits for every listing added; one result per index.
  std::vector<Listing> finish() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    wake_.notify_all();
    for (std::jthread& worker : workers_) worker.join();
    workers_.clear();
    std::vector<Listing> listings;
    listings.reserve(results_.size());
    for (std::optional<Listing>& result : results_) {
      listings.push_back(result ? std::move(*result)
                                : std::unexpected(std::string("Search was cancelled.")));
    }
    return listings;
  }

 private:
  void work() {
    CommitFileLister lister(root_);
    const WaitCheck check = [this]() -> std::expected<void, std::string> {
      if (abandoned_) return std::unexpected(std::string("Search was cancelled."));
      return ensure_not_cancelled(token_);
    };
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return closed_ || !queue_.empty(); });
      if (abandoned_ || queue_.empty()) return;
      auto [index, commit] = std::move(queue_.front());
      queue_.pop_front();
      ++busy_;
      lock.unlock();
      Listing listing = lister.list(commit, check);
      lock.lock();
      --busy_;
      results_[index] = std::move(listing);
    }
  }

  const std::string& root_;
  const std::optional<CancelToken>& token_;
  const std::size_t worker_limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::size_t, std::string>> queue_;
  std::vector<std::optional<Listing>> results_;
  std::size_t busy_ = 0;
  bool closed_ = false;
  std::atomic<bool> abandoned_ = false;
  // Declared last: joined before anything the workers use goes away.
  std::vector<std::jthread> workers_;
};

}  // namespace

std::expected<std::vector<CommitInfo>, std::string> read_file_history(
    const std::string& root, const std::string& file, std::optional<std::uint32_t> limit,
    const std::optional<CancelToken>& token, const NewestCommitSeen& newest_seen) {
  if (auto checked = ensure_not_cancelled(token); !checked) return std::unexpected(checked.error());
  if (file.empty()) return std::unexpected("File list contains an empty path.");

  // The HEAD check, the folder test, the notes listing and the log run side
  // by side. The log starts once HEAD resolves, as a file's history (the
  // usual case), and starts again without following renames if the path
  // turns out to be a folder only the index knows.
  auto head = start_side_work([&] { return resolve_commit(root, "HEAD"); });
  auto noted = start_side_work([&] { return read_noted_commits(root); });
  const bool directory = is_directory_on_disk(root, file);
  auto folder = start_side_work([&] {
    return directory ? std::expected<bool, std::string>(true) : is_folder_in_index(root, file);
  });
  auto start_log = [&](bool as_folder) {
    std::vector<std::string> args = history_log_arguments(effective_limit(limit));
    // A configured log.follow would otherwise follow a folder's single path.
    args.emplace_back(as_folder ? "--no-follow" : "--follow");
    args.emplace_back("--");
    args.push_back(file);
    return LongLivedGitChild::start(root, args);
  };
  // No commits yet: there is no history to show, and no error either.
  if (!head.get()) return std::vector<CommitInfo>();
  std::expected<LongLivedGitChild, std::string> log = start_log(directory);
  QUARN_TRY(bool is_folder, folder.get());
  if (is_folder && !directory) log = start_log(true);
  if (!log) return std::unexpected(std::move(log.error()));

  // Records are read while git writes them; each one's file listing starts
  // at once. Errors are answered in record order once the log has ended.
  CommitListingPool listings(root, token);
  std::vector<std::expected<CommitInfo, std::string>> records;
  std::size_t parsed = 0;
  auto take = [&](std::string_view piece) {
    auto commit = parse_file_history_record(piece);
    if (!commit) {
      records.push_back(std::unexpected(std::move(commit.error())));
      return;
    }
    if (!*commit) return;
    if (records.empty() && newest_seen) newest_seen((*commit)->hash);
    listings.add(records.size(), (*commit)->hash);
    records.push_back(std::move(**commit));
  };
  auto seen = [&](std::string_view output) {
    for (std::size_t end = output.find(record_end, parsed); end != std::string_view::npos;
         end = output.find(record_end, parsed)) {
      take(output.substr(parsed, end - parsed));
      parsed = end + 1;
    }
  };
  QUARN_TRY(GitProcessOutput output,
            log->read_to_end(seen, [&] { return ensure_not_cancelled(token); }));
  if (!output.success()) {
    return std::unexpected(git_failure_message("Git file history failed", output));
  }
  take(std::string_view(output.stdout_bytes).substr(parsed));
  if (auto checked = ensure_not_cancelled(token); !checked) return std::unexpected(checked.error());

  std::vector<CommitListingPool::Listing> files = listings.finish();
  std::vector<CommitInfo> commits;
  commits.reserve(records.size());
  for (std::size_t index = 0; index < records.size(); ++index) {
    if (!records[index]) return std::unexpected(std::move(records[index].error()));
    if (!files[index]) return std::unexpected(std::move(files[index].error()));
    records[index]->files = std::move(*files[index]);
    commits.push_back(std::move(*records[index]));
  }
  if (commits.empty()) return commits;
  QUARN_TRY(auto noted_commits, noted.get());
  apply_noted_commits(std::span<CommitInfo>(commits), noted_commits);
  return commits;
}

bool newest_matches_worktree(const std::string& root, const std::string& file,
                             const std::string& commit, const std::optional<CancelToken>& token) {
  // Any failure of the compare just means "not known to match".
  return run_git_cancellable(root, worktree_compare_arguments(commit, file), token,
                             "Could not compare current file version")
      .has_value();
}

std::expected<std::vector<FileHistoryEntry>, std::string> mark_commits_matching_worktree(
    const std::string& root, const std::string& file, std::vector<CommitInfo> commits,
    const std::optional<CancelToken>& token, std::optional<bool> newest_matches) {
  // A symbolic link, even to a regular file, is never "the same version".
  bool regular = is_regular_file_without_following((std::filesystem::path(root) / file).string());
  std::vector<FileHistoryEntry> entries;
  entries.reserve(commits.size());
  for (std::size_t index = 0; index < commits.size(); ++index) {
    if (auto checked = ensure_not_cancelled(token); !checked)
      return std::unexpected(checked.error());
    bool matches = false;
    if (index == 0 && regular) {
      matches = newest_matches ? *newest_matches
                               : newest_matches_worktree(root, file, commits[index].hash, token);
    }
    if (auto checked = ensure_not_cancelled(token); !checked)
      return std::unexpected(checked.error());
    entries.push_back(FileHistoryEntry{std::move(commits[index]), matches});
  }
  return entries;
}

namespace {

std::expected<std::vector<FileHistoryEntry>, std::string> load_file_history(
    SearchCancellationState& cancellation, const std::string& path, const std::string& file,
    std::optional<std::uint32_t> limit, const std::optional<std::string>& request_id) {
  QUARN_TRY(auto root, resolve_repo_root(path));
  std::optional<CancelToken> token = make_cancel_token(cancellation, request_id);
  FinishRequest finish{cancellation, token};
  // The newest entry's compare with the working file runs beside the log.
  std::future<bool> newest_compare;
  auto start_compare = [&](const std::string& commit) {
    if (!is_regular_file_without_following((std::filesystem::path(root) / file).string())) return;
    newest_compare = start_side_work([&root, &file, &token, commit] {
      return newest_matches_worktree(root, file, commit, token);
    });
  };
  auto commits = read_file_history(root, file, limit, token, start_compare);
  std::optional<bool> newest_matches;
  if (newest_compare.valid()) newest_matches = newest_compare.get();
  if (!commits) return std::unexpected(std::move(commits.error()));
  return mark_commits_matching_worktree(root, file, std::move(*commits), token, newest_matches);
}

}  // namespace

CommandResult list_file_history_command(CommandContext& call,
                                        SearchCancellationState& cancellation) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  QUARN_TRY(auto limit, read_arg<std::optional<std::uint32_t>>(call, "limit"));
  QUARN_TRY(auto request_id, read_arg<std::optional<std::string>>(call, "requestId"));
  try {
    QUARN_TRY(auto entries, load_file_history(cancellation, path, file, limit, request_id));
    return file_history_json(entries);
  } catch (const std::exception& error) {
    return std::unexpected(std::string("Could not load file history: ") + error.what());
  }
}

}  // namespace quarn
