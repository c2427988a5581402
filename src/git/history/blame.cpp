/*
 * Runs git blame on one file and folds the porcelain text into a record per content line. The
 * parser walks the output once, carrying the current commit id, a pointer to that commit's details
 * and the current line number. A line with an object name switches the commit, header lines fill
 * in its details, and a line starting with a tab emits a record from whatever is current. The
 * command wraps get_file_blame, which first checks the repository, the path and HEAD so that those
 * failures get messages of their own.
 */
#include "git/history/blame.h"

#include <charconv>
#include <limits>
#include <unordered_map>

#include "core/text.h"
#include "core/words.h"
#include "git/repository/repo.h"
#include "git/runner/object_name.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// What the headers say about one commit, stored once per id and copied into each of its lines.
struct BlameCommit {
  std::string author_name;
  std::string author_email;
  std::string summary;
  std::int64_t author_time = 0;
};

// "author", the shortest header key read below, has exactly six letters; a larger minimum would
// drop it.
constexpr std::size_t min_key_length = 6;
// Long enough for SHA-256 object names.
constexpr std::size_t max_key_length = 64;

// Gives 0 for empty text, a lone sign, any character that is not a digit, and values outside 64
// bits.
std::int64_t parse_author_time(std::string_view value) {
  bool negative = false;
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  if (value.empty()) return 0;
  // Accumulate towards the sign so that the most negative value still fits.
  std::int64_t result = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    int digit = c - '0';
    if (negative) {
      // Tests before multiplying, as signed overflow is undefined. At -922337203685477580 a
      // further 8 gives exactly the minimum and passes, while a 9 moves the bound to
      // -922337203685477579 and is refused.
      if (result < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return 0;
      result = result * 10 - digit;
    } else {
      if (result > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return 0;
      result = result * 10 + digit;
    }
  }
  return result;
}

// Trims brackets at both ends only: "<name>" has start 1 and end 4, giving "name". Text made of
// nothing but brackets gives an empty view.
std::string_view strip_angle_brackets(std::string_view value) {
  std::size_t start = value.find_first_not_of("<>");
  if (start == std::string_view::npos) return {};
  std::size_t end = value.find_last_not_of("<>");
  return value.substr(start, end - start + 1);
}

}  // namespace

std::vector<std::string> blame_arguments(const std::string& file) {
  // The file is one literal path, never a pattern. Plain porcelain names a
  // commit's details once; the reader's cache gives them to every later line,
  // so the answer equals the line-porcelain one at a fraction of the output.
  // The file's own bytes are blamed, never a text conversion of them; the
  // working file counts, so the file-system monitor stays on.
  return git_args(plain_output_config, literal_pathspecs, "blame", "--no-textconv", "--porcelain",
                  "--", file);
}

std::vector<BlameLine> parse_blame_porcelain(std::string_view output) {
  // Every view below points into this copy, so it must live until the loop ends; the records take
  // their own strings.
  const std::string text = to_valid_utf8(output);
  std::vector<BlameLine> lines;
  std::unordered_map<std::string, BlameCommit> details;
  std::string current_commit;
  // Points into the map. Elements of an unordered_map stay in place when it grows, so adding
  // commits does not break it.
  BlameCommit* current_details = nullptr;
  std::uint32_t current_line = 0;
  const BlameCommit no_details;

  std::string_view rest = text;
  bool more = true;
  while (more) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    more = end != std::string_view::npos;
    if (more) rest.remove_prefix(end + 1);

    // Tested before the headers, so file text that reads like "author x" is never taken for one.
    // Only the first tab is git's; the line's own indentation stays.
    if (!line.empty() && line.front() == '\t') {
      const BlameCommit& entry = current_details ? *current_details : no_details;
      BlameLine blame;
      blame.line_number = current_line;
      blame.content = std::string(line.substr(1));
      blame.commit_hash = current_commit;
      blame.short_hash = current_commit.substr(0, 7);
      blame.author_name = entry.author_name;
      blame.author_email = entry.author_email;
      blame.author_time = entry.author_time;
      blame.summary = entry.summary;
      // Git gives lines that are not committed yet the null object name.
      blame.is_uncommitted = is_null_object_name(current_commit);
      lines.push_back(std::move(blame));
      continue;
    }

    std::size_t space = line.find(' ');
    std::string_view key = line.substr(0, space);
    std::string_view value =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (key.size() < min_key_length || key.size() > max_key_length) continue;
    if (is_object_name(key)) {
      current_commit = std::string(key);
      // Creates the entry at a commit's first appearance and finds the filled one at later
      // appearances, where git prints no details.
      current_details = &details[current_commit];
      std::vector<std::string_view> words = split_words(value);
      // The second number is the line in the final file: "<id> 10 12 3" sets 12. A word that is
      // not fully a number leaves the previous line number in place.
      if (words.size() >= 2) {
        std::uint32_t number = 0;
        auto [end_of_number, error] =
            std::from_chars(words[1].data(), words[1].data() + words[1].size(), number);
        if (error == std::errc() && end_of_number == words[1].data() + words[1].size())
          current_line = number;
      }
      continue;
    }
    if (current_details == nullptr) {
      // Headers before any commit line still belong to the (empty) current id.
      if (key != "author" && key != "author-mail" && key != "author-time" && key != "summary")
        continue;
      current_details = &details[current_commit];
    }
    if (key == "author") {
      current_details->author_name = std::string(value);
    } else if (key == "author-mail") {
      current_details->author_email = std::string(strip_angle_brackets(value));
    } else if (key == "author-time") {
      current_details->author_time = parse_author_time(value);
    } else if (key == "summary") {
      current_details->summary = std::string(value);
    }
  }
  return lines;
}

std::expected<FileBlame, std::string> get_file_blame(const std::string& path,
                                                     const std::string& file) {
  auto root = resolve_repo_root(path);
  if (!root) return std::unexpected(std::move(root.error()));
  if (file.empty()) return std::unexpected("File list contains an empty path.");
  // A repository without commits gets this plain message instead of git's blame error.
  if (!resolve_commit(*root, "HEAD")) return std::unexpected("Repository has no commits yet.");
  auto output = run_git(*root, blame_arguments(file));
  if (!output) {
    return std::unexpected("Could not load blame for '" + file + "': " + output.error());
  }
  // The path is returned as the caller gave it.
  return FileBlame{file, parse_blame_porcelain(*output)};
}

CommandResult get_file_blame_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  QUARN_TRY(auto blame, get_file_blame(path, file));
  return Json(blame);
}

}  // namespace quarn
