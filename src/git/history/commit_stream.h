// The changed files of a long run of commits and the new contents of those
// files, read ahead of a walk that takes the commits in order. Several
// "diff-tree --stdin" children list slices of the run side by side and one
// "cat-file --batch" child streams the new blobs, all fed in chunks, so
// git keeps working while the walk counts instead of answering one request
// at a time.
#pragma once

#include <cstddef>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/history/history.h"
#include "git/runner/long_lived_child.h"

namespace quarn {

// One commit's "diff-tree --raw -z" listing: the files as `list_commit_files`
// gives them and, beside each, the id of its new version when that is a
// blob (empty for a deleted file, a submodule or anything else).
struct RawChanges {
  std::vector<ChangedFile> files;
  std::vector<std::string> new_blobs;
};
std::expected<RawChanges, std::string> parse_raw_changes(std::string_view bytes);

// "<id> <type> <size>" from "cat-file --batch", or nothing for any other
// line ("<name> missing" and the like).
struct ObjectHeader {
  std::string_view type;
  std::size_t size = 0;
};
std::optional<ObjectHeader> parse_object_header(std::string_view header);
// The length of the first whole "cat-file --batch" answer in `output`.
std::optional<std::size_t> cat_file_answer_end(std::string_view output);

class CommitChangeStream {
 public:
  // `commits` must outlive the stream. `check` runs while it waits for git.
  CommitChangeStream(std::string root, const std::vector<std::string>& commits, WaitCheck check);
  CommitChangeStream(const CommitChangeStream&) = delete;
  CommitChangeStream& operator=(const CommitChangeStream&) = delete;

  // The files commit `index` changed; indexes are asked in increasing order.
  // An error belongs to this commit: the listings of earlier ones stay good.
  std::expected<std::vector<ChangedFile>, std::string> files(std::size_t index);

  // The new content of file `file` of the commit last asked for, when the
  // stream reads it (a non-deleted file whose new version is a blob); files
  // are asked in increasing order. Nothing when git answers with something
  // other than that blob: the caller then reads the file its own way.
  bool streams(std::size_t file) const;
  std::expected<std::optional<std::string>, std::string> content(std::size_t file);

 private:
  struct Listed {
    std::vector<ChangedFile> files;
    std::vector<std::string> new_blobs;
  };
  struct Chunk {
    std::size_t begin = 0;
    std::size_t end = 0;
  };

  Chunk chunk(std::size_t number);
  std::size_t chunk_of(std::size_t index);
  std::expected<void, std::string> send_listings_through(std::size_t chunk_number);
  void receive_listings_through(std::size_t end);

  std::string root_;
  const std::vector<std::string>& commits_;
  WaitCheck check_;
  std::vector<Chunk> chunks_;
  std::vector<std::optional<LongLivedGitChild>> listers_;
  std::optional<LongLivedGitChild> blobs_;
  // Every started child, kept fed and drained whenever the stream waits.
  std::vector<LongLivedGitChild*> processes_;
  std::size_t chunk_hint_ = 0;
  std::size_t sent_chunks_ = 0;
  // Listings taken from git, for commits [listed_begin_, listed_begin_ + size).
  std::deque<Listed> listed_;
  std::size_t listed_begin_ = 0;
  // The first commit whose listing failed, with the failure.
  std::optional<std::pair<std::size_t, std::string>> failure_;
  // The blob answers still to come, in order: (commit, file).
  std::deque<std::pair<std::size_t, std::size_t>> blob_answers_;
  std::size_t current_ = 0;
  std::optional<Listed> current_listing_;
};

}  // namespace quarn
