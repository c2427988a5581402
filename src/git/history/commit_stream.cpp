/*
 * Reads what a list of commits changed from git children that stay running, working ahead of the
 * caller. The commits are cut into slices handed round-robin to diff-tree listers; their answers
 * are read back in commit order, and the new blob ids go on to one cat-file child. Two queues tie
 * the answers to their owners: listed_ holds listings not yet taken, blob_answers_ the (commit,
 * file) pairs in request order. Call files() with growing commit indexes, then content() with
 * growing file positions of that commit. A failure is stored with its commit index, so earlier
 * commits are still answered.
 */
#include "git/history/commit_stream.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "core/text.h"
#include "core/words.h"
#include "git/runner/object_name.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// --root makes a parentless commit list its files as added, --no-commit-id leaves out the id line
// so entries start with ":", and -z ends tokens with NUL so paths come unquoted.
std::vector<std::string> raw_listing_arguments() {
  return git_args(plain_output_config, "diff-tree", plain_output_options, "--root",
                  "--no-commit-id", "--raw", "-r", "-M", "-z", "--stdin");
}

std::vector<std::string> blob_reader_arguments() { return {"cat-file", "--batch"}; }

// diff-tree copies a line that is not an object name to its output and
// flushes it: sent after each commit id it ends that commit's listing. No
// listed token starts with "/", so the marker right after a NUL (or at the
// very start) is unambiguous.
constexpr std::string_view listing_end_marker = "/quarn-end\n";
// The length is given explicitly because a view built from the bare literal would stop at its
// leading NUL and be empty.
constexpr std::string_view marker_after_entry{"\0/quarn-end\n", listing_end_marker.size() + 1};

// Returns the length of one commit's answer including the marker, or nothing while more output is
// needed. A commit without entries answers with the marker alone, which gives 11.
std::optional<std::size_t> listing_end(std::string_view output) {
  if (output.starts_with(listing_end_marker)) return listing_end_marker.size();
  std::size_t at = output.find(marker_after_entry);
  if (at == std::string_view::npos) return std::nullopt;
  return at + marker_after_entry.size();
}

// Slices grow so a walk that stops after a few commits asks little of git,
// and stay small enough that every lister is busy on a long one.
constexpr std::size_t first_chunk_size = 16;
// Sizes double from 16 up to this, so slices begin at commits 0, 16, 48, 112, 240, 496 and then
// every 256.
constexpr std::size_t largest_chunk_size = 256;

bool is_blob_mode(std::string_view mode) {
  // Regular files (any permission bits) and symbolic links; not submodules
  // ("160000") or trees.
  return mode.size() == 6 && (mode.starts_with("10") || mode == "120000");
}

}  // namespace

// The two resulting lists run in parallel: new_blobs[i] belongs to files[i] and is empty when that
// file has no new blob to read.
std::expected<RawChanges, std::string> parse_raw_changes(std::string_view bytes) {
  // The same listing in name-status form, so the files come from the one
  // name-status reader.
  std::string name_status;
  std::vector<std::string> new_blobs;
  std::size_t at = 0;
  auto next_token = [&]() {
    std::size_t end = bytes.find('\0', at);
    // Without a further NUL the length wraps to a huge value, which substr clamps to the rest of
    // the bytes.
    std::string_view token = bytes.substr(at, end - at);
    at = end == std::string_view::npos ? bytes.size() : end + 1;
    return token;
  };
  while (at < bytes.size()) {
    std::string_view token = next_token();
    if (token.empty()) continue;
    // ":<old mode> <new mode> <old id> <new id> <status>"
    std::vector<std::string_view> words = split_words(token);
    if (!token.starts_with(':') || words.size() != 5)
      return std::unexpected("Unexpected Git diff-tree entry: " + to_valid_utf8(token));
    std::string_view status = words[4];
    bool two_paths = status.starts_with('R') || status.starts_with('C');
    name_status.append(status);
    name_status += '\0';
    // Renames and copies carry the old path and then the new one; other statuses carry one path.
    for (int path = 0; path < (two_paths ? 2 : 1) && at < bytes.size(); ++path) {
      name_status.append(next_token());
      name_status += '\0';
    }
    bool deleted = status.starts_with('D');
    // Deletions and submodules push an empty string too, since skipping them would shift later
    // blobs onto the wrong files.
    new_blobs.emplace_back(!deleted && is_blob_mode(words[1]) && is_object_name(words[3])
                               ? std::string(words[3])
                               : std::string());
  }
  auto files = parse_name_status(name_status);
  if (!files) return std::unexpected(std::move(files.error()));
  if (files->size() != new_blobs.size())
    return std::unexpected("Unexpected Git diff-tree output: " + to_valid_utf8(bytes));
  return RawChanges{std::move(*files), std::move(new_blobs)};
}

// Accepts exactly "<id> <type> <size>". Splitting stops at four words, enough to reject a longer
// line, and "<id> missing" fails with two.
std::optional<ObjectHeader> parse_object_header(std::string_view header) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (words.size() < 4) {
    std::size_t space = header.find(' ', start);
    words.push_back(header.substr(start, space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  if (words.size() != 3 || !is_object_name(words[0]) || words[2].empty()) return std::nullopt;
  std::size_t size = 0;
  for (char c : words[2]) {
    // Testing against a sixteenth of the maximum before multiplying by ten keeps the next digit
    // from overflowing.
    if (c < '0' || c > '9' || size > std::numeric_limits<std::size_t>::max() / 16)
      return std::nullopt;
    size = size * 10 + static_cast<std::size_t>(c - '0');
  }
  return ObjectHeader{words[1], size};
}

std::optional<std::size_t> cat_file_answer_end(std::string_view output) {
  std::size_t newline = output.find('\n');
  if (newline == std::string_view::npos) return std::nullopt;
  auto header = parse_object_header(output.substr(0, newline));
  // "<name> missing" and the like are one line.
  if (!header) return newline + 1;
  // The content is measured by the header's size, since it may contain newlines itself; the last 1
  // is the newline cat-file adds. With a 40-digit id, "<id> blob 5" has its newline at 47, so the
  // answer is 47 + 1 + 5 + 1 = 54 bytes.
  std::size_t total = newline + 1 + header->size + 1;
  if (output.size() < total) return std::nullopt;
  return total;
}

CommitChangeStream::CommitChangeStream(std::string root, const std::vector<std::string>& commits,
                                       WaitCheck check)
    : root_(std::move(root)),
      commits_(commits),
      check_(std::move(check)),
      listers_(file_lister_count()) {}

// Slices are laid out on demand. Past the last commit they are empty, with begin equal to end,
// which callers use as the stop sign. The result is a copy, so later growth of chunks_ cannot
// invalidate it.
CommitChangeStream::Chunk CommitChangeStream::chunk(std::size_t number) {
  while (chunks_.size() <= number) {
    std::size_t begin = chunks_.empty() ? 0 : chunks_.back().end;
    std::size_t size = chunks_.empty() ? first_chunk_size
                                       : std::min(largest_chunk_size,
                                                  2 * (chunks_.back().end - chunks_.back().begin));
    chunks_.push_back(Chunk{begin, std::min(commits_.size(), begin + size)});
  }
  return chunks_[number];
}

// The index must be below the number of commits: no slice ends beyond that, so the loop would not
// finish.
std::size_t CommitChangeStream::chunk_of(std::size_t index) {
  // Indexes mostly grow, so the search starts at the last answer.
  if (chunk(chunk_hint_).begin > index) chunk_hint_ = 0;
  while (chunk(chunk_hint_).end <= index) ++chunk_hint_;
  return chunk_hint_;
}

// Sends each slice once, in order, with sent_chunks_ as the next one due. With 4 listers, slices 0
// and 4 both go to lister 0, which answers them in that order.
std::expected<void, std::string> CommitChangeStream::send_listings_through(
    std::size_t chunk_number) {
  for (; sent_chunks_ <= chunk_number; ++sent_chunks_) {
    Chunk next = chunk(sent_chunks_);
    if (next.begin >= next.end) return {};
    auto& lister = listers_[sent_chunks_ % listers_.size()];
    if (!lister) {
      auto started = LongLivedGitChild::start(root_, raw_listing_arguments());
      if (!started) return std::unexpected(std::move(started.error()));
      lister.emplace(std::move(*started));
      // The address of the element is kept, so listers_ must not be resized after construction.
      processes_.push_back(&*lister);
    }
    std::string requests;
    for (std::size_t index = next.begin; index < next.end; ++index) {
      requests += commits_[index];
      requests += '\n';
      requests += listing_end_marker;
    }
    lister->send(requests);
  }
  return {};
}

// Extends listed_ up to, but not including, commit `end`. The front of listed_ is commit
// listed_begin_, so the sum below is the first commit not yet read.
void CommitChangeStream::receive_listings_through(std::size_t end) {
  end = std::min(end, commits_.size());
  std::size_t next = listed_begin_ + listed_.size();
  if (failure_) end = std::min(end, failure_->first);
  if (next >= end) return;
  auto fail = [&](std::size_t index, std::string message) {
    // The earliest failure wins; a later one must not make commits after the first look valid.
    if (failure_ && failure_->first <= index) return;
    failure_.emplace(index, std::move(message));
    // Nothing at or after the failure is answered from the stream.
    while (!listed_.empty() && listed_begin_ + listed_.size() > index) listed_.pop_back();
    std::erase_if(blob_answers_, [index](const auto& answer) { return answer.first >= index; });
  };
  // Sends as many slices beyond the needed one as there are listers, so each has work queued:
  // needing slice 2 with 4 listers sends through slice 6.
  if (auto sent = send_listings_through(chunk_of(end - 1) + listers_.size()); !sent) {
    fail(next, std::move(sent.error()));
    return;
  }
  std::string blob_requests;
  // Each slice's blobs go out as soon as it is listed, so the blob reader
  // works on them while the walk waits for the next slice.
  auto send_blob_requests = [&]() -> std::expected<void, std::string> {
    if (blob_requests.empty()) return {};
    if (!blobs_) {
      auto started = LongLivedGitChild::start(root_, blob_reader_arguments());
      if (!started) return std::unexpected(std::move(started.error()));
      blobs_.emplace(std::move(*started));
      processes_.push_back(&*blobs_);
    }
    blobs_->send(blob_requests);
    blob_requests.clear();
    return {};
  };
  std::size_t first = next;
  for (; next < end; ++next) {
    std::size_t number = chunk_of(next);
    // Must use the same modulo as the sending side, or a listing would be credited to another
    // commit.
    LongLivedGitChild& lister = *listers_[number % listers_.size()];
    auto answer = lister.receive(listing_end, check_, default_git_context, processes_);
    if (!answer) {
      fail(next, std::move(answer.error()));
      break;
    }
    answer->resize(answer->size() - listing_end_marker.size());
    auto changes = parse_raw_changes(*answer);
    if (!changes) {
      fail(next, std::move(changes.error()));
      break;
    }
    for (std::size_t file = 0; file < changes->new_blobs.size(); ++file) {
      if (changes->new_blobs[file].empty()) continue;
      blob_requests += changes->new_blobs[file];
      blob_requests += '\n';
      // Recorded in exactly the order the ids are requested, because cat-file's answers are
      // matched by position.
      blob_answers_.emplace_back(next, file);
    }
    listed_.push_back(Listed{std::move(changes->files), std::move(changes->new_blobs)});
    if (next + 1 == chunk(number).end) {
      if (auto sent = send_blob_requests(); !sent) {
        // Sending fails only when the blob reader cannot be started, so no blob of this call has
        // been requested and all its commits are given up.
        fail(first, std::move(sent.error()));
        return;
      }
    }
  }
  // Also runs after a break: commits listed before the failure already have pairs in
  // blob_answers_, so their requests must still go out.
  if (auto sent = send_blob_requests(); !sent) fail(first, std::move(sent.error()));
}

std::expected<std::vector<ChangedFile>, std::string> CommitChangeStream::files(std::size_t index) {
  // This commit's slice and the next one, so that git works on the next
  // while the walk goes through this one.
  std::size_t number = chunk_of(index);
  receive_listings_through(chunk(number + 1).end);
  // Skipped commits lose their listings, but their blob answers stay queued; content() reads past
  // them.
  while (!listed_.empty() && listed_begin_ < index) {
    listed_.pop_front();
    ++listed_begin_;
  }
  current_ = index;
  current_listing_.reset();
  // A listing is moved out when taken, so asking for the same or an earlier commit again ends
  // here.
  if (listed_begin_ != index || listed_.empty()) {
    if (failure_ && failure_->first <= index) return std::unexpected(failure_->second);
    return std::unexpected(std::string(default_git_context) + ": commits listed out of order");
  }
  current_listing_.emplace(std::move(listed_.front()));
  listed_.pop_front();
  ++listed_begin_;
  return current_listing_->files;
}

bool CommitChangeStream::streams(std::size_t file) const {
  return current_listing_ && file < current_listing_->new_blobs.size() &&
         !current_listing_->new_blobs[file].empty() && blobs_.has_value();
}

// An empty optional means the stream has no text for this file, as distinct from an empty string
// for an empty file. An answer is consumed when read, so a second request for the same file also
// gets the empty optional.
std::expected<std::optional<std::string>, std::string> CommitChangeStream::content(
    std::size_t file) {
  if (!streams(file)) return std::optional<std::string>();
  std::pair<std::size_t, std::size_t> wanted{current_, file};
  // Pairs compare by commit, then file. For wanted (7, 2), answers for (7, 0) and (7, 1) are
  // received and dropped first, since they come earlier in the child's output.
  while (!blob_answers_.empty() && blob_answers_.front() <= wanted) {
    bool is_wanted = blob_answers_.front() == wanted;
    blob_answers_.pop_front();
    auto answer = blobs_->receive(cat_file_answer_end, check_, default_git_context, processes_);
    if (!answer) {
      // The remaining pairs can no longer be matched to answers after a failed read.
      blob_answers_.clear();
      return std::unexpected(std::move(answer.error()));
    }
    if (!is_wanted) continue;
    std::size_t newline = answer->find('\n');
    auto header = parse_object_header(std::string_view(*answer).substr(0, newline));
    if (!header || header->type != "blob") return std::optional<std::string>();
    answer->erase(0, newline + 1);
    // Cuts off the newline cat-file puts after the content.
    answer->resize(header->size);
    return std::optional<std::string>(std::move(*answer));
  }
  return std::optional<std::string>();
}

}  // namespace quarn
