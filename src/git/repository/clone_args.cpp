/*
 * Turns a clone request into a ClonePlan: the full git argument list, the URL, the destination and
 * the sparse paths. plan_clone calls the helpers in turn and returns the first error, so no
 * arguments are built until the checks have passed. Nothing is written to disk; the file system is
 * only read to judge the parent folder and the destination. Custom flags are split into words and
 * then judged one by one, by what git would make of them, including shortened and bundled options.
 */
#include "git/repository/clone_args.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <set>

#include "core/process.h"
#include "core/text.h"
#include "git/refs/remote_names.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// Clone options that the program sets itself or that would let a typed line
// change where git runs programs from or what it reads.
constexpr std::array<std::string_view, 18> refused_long_options{
    "--bare",
    "--branch",
    "--config",
    "--depth",
    "--filter",
    "--mirror",
    "--no-checkout",
    "--no-recurse-submodules",
    "--no-recursive",
    "--remote-submodules",
    "--reference",
    "--reference-if-able",
    "--separate-git-dir",
    "--shallow-exclude",
    "--shallow-since",
    "--sparse",
    "--template",
    "--upload-pack",
};
// Short forms of refused options, and the short options of `git clone` that
// take the rest of their word as their value.
constexpr std::string_view refused_short_options = "bcnu";
// In the bundle scan of refused_clone_flag, b, c and u are also refused, so they are caught before
// this list can end the scan; j and o only end it.
constexpr std::string_view short_options_with_value = "bcjuo";

bool has_refused_folder_character(std::string_view name) {
  if (has_control_character(name)) return true;
  return name.find_first_of("\"*/:<>?\\|") != std::string_view::npos;
}

bool is_word_separator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Takes the name without its two dashes and refuses it when it begins any entry: "dep" matches
// "--depth". An empty name begins every entry and is refused too, which covers "--=x" and "--no-".
bool names_refused_long_option(std::string_view name_without_dashes) {
  for (std::string_view refused : refused_long_options) {
    // git accepts any unambiguous prefix of a long option.
    if (refused.substr(2).starts_with(name_without_dashes)) return true;
  }
  return false;
}

// The value text of an optional argument: trimmed, nothing when blank.
std::optional<std::string> trimmed_value(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view trimmed = trim(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// A path that lstat cannot read counts as free and is left to git; an existing one passes only as
// an empty folder.
std::expected<void, std::string> check_destination(const std::string& destination) {
  struct stat info {};
  // Not following a link: git would clone into wherever it points, outside
  // the parent folder the user chose.
  if (::lstat(destination.c_str(), &info) != 0) return {};
  if (S_ISLNK(info.st_mode)) {
    return std::unexpected(
        std::string("Clone destination is a symbolic link. Choose another folder name."));
  }
  if (!S_ISDIR(info.st_mode)) {
    return std::unexpected(std::string("Clone destination already exists and is not a folder."));
  }
  DIR* directory = ::opendir(destination.c_str());
  if (directory == nullptr) return std::unexpected(clone_destination_error(errno));
  bool empty = true;
  // readdir answers null both at the end and on an error, and only errno tells them apart, so it
  // is cleared first.
  errno = 0;
  while (dirent* entry = ::readdir(directory)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    empty = false;
    break;
  }
  // Saved before closedir, which may change errno.
  int read_error = errno;
  ::closedir(directory);
  if (empty && read_error != 0) return std::unexpected(clone_destination_error(read_error));
  if (!empty) {
    return std::unexpected(std::string("Clone destination already exists and is not empty."));
  }
  return {};
}

// Blank entries are dropped and equal ones kept once, so " src ", "src" and "" together yield just
// "src". A list that holds only blanks is an error, while a missing or empty list means that no
// sparse paths were asked for.
std::expected<std::set<std::string>, std::string> check_sparse_paths(
    const std::optional<std::vector<std::string>>& entries) {
  std::set<std::string> paths;
  if (!entries) return paths;
  for (const std::string& entry : *entries) {
    std::string_view path = trim(entry);
    if (path.empty()) continue;
    if (has_control_character(path)) {
      return std::unexpected(
          std::string("Sparse checkout paths contain invalid control characters."));
    }
    if (path.starts_with('/') || path == ".." || path.starts_with("../") ||
        path.starts_with("..\\")) {
      return std::unexpected(
          std::string("Sparse checkout paths must be relative to the repository."));
    }
    paths.emplace(path);
  }
  if (!entries->empty() && paths.empty()) {
    return std::unexpected(std::string("Enter at least one sparse checkout path."));
  }
  return paths;
}

}  // namespace

std::string clone_destination_error(int error_code) {
  return "Could not inspect clone destination: " + os_error_text(error_code);
}

// One empty field is accepted: an empty username with the password "abc" counts as credentials.
// Both optionals are set whenever this is true, and clone_repository relies on that when it
// dereferences them.
bool clone_uses_credentials(const std::optional<std::string>& username,
                            const std::optional<std::string>& password) {
  return username && password && !(username->empty() && password->empty());
}

// Takes the last non-blank piece after a slash, backslash or colon. "host/team/app.git/?x=1" is
// cut at "?", loses its trailing slash and leaves "app.git", so the answer is "app"; "host:app"
// gives "app" through the colon. A last piece of just ".git" gives an empty name, which plan_clone
// reports.
std::string infer_clone_folder_name(std::string_view url) {
  std::string_view text = trim(url);
  text = text.substr(0, text.find_first_of("?#"));
  while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.remove_suffix(1);
  std::string_view name;
  std::size_t end = text.size();
  while (name.empty()) {
    // At end 0 nothing is left to search; end - 1 would wrap around to the whole text, find the
    // same separator again and never finish.
    std::size_t separator = end == 0 ? std::string_view::npos : text.find_last_of("/\\:", end - 1);
    std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    std::string_view piece = text.substr(start, end - start);
    if (!trim(piece).empty()) name = piece;
    if (separator == std::string_view::npos) break;
    end = separator;
  }
  name = trim(name);
  if (name.size() >= 4 && name.ends_with(".git")) name.remove_suffix(4);
  return std::string(trim(name));
}

// Follows the quoting rules of a shell but expands nothing: "$" stays as typed. For example,
// --jobs 4 'a b' gives three words, the last one with its space. A quote left open or a backslash
// at the very end fails the whole text, so no partial list is returned.
std::expected<std::vector<std::string>, std::string> split_clone_flag_words(std::string_view text) {
  const std::string invalid = "Custom clone flags contain an unclosed quote or invalid escape.";
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word being empty, so that '' yields an empty word instead of none.
  bool in_word = false;
  std::size_t at = 0;
  while (at < text.size()) {
    char c = text[at];
    if (is_word_separator(c)) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      ++at;
      continue;
    }
    // A "#" opens a comment only where a word would start: "a#b" stays one word. The line feed is
    // left for the separator branch.
    if (c == '#' && !in_word) {
      std::size_t line_end = text.find('\n', at);
      at = line_end == std::string_view::npos ? text.size() : line_end;
      continue;
    }
    if (c == '\\') {
      if (at + 1 >= text.size()) return std::unexpected(invalid);
      // A backslash before a line feed joins the lines and adds nothing.
      if (text[at + 1] != '\n') {
        word += text[at + 1];
        in_word = true;
      }
      at += 2;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      std::size_t close = text.find('\'', at + 1);
      if (close == std::string_view::npos) return std::unexpected(invalid);
      word.append(text.substr(at + 1, close - at - 1));
      at = close + 1;
      continue;
    }
    if (c == '"') {
      std::size_t inner = at + 1;
      bool closed = false;
      while (inner < text.size()) {
        char d = text[inner];
        if (d == '"') {
          closed = true;
          break;
        }
        // Inside double quotes a backslash escapes only these five characters; before any other it
        // is kept, so "a\d" keeps its backslash.
        if (d == '\\' && inner + 1 < text.size() &&
            std::string_view("\"$\\`\n").find(text[inner + 1]) != std::string_view::npos) {
          if (text[inner + 1] != '\n') word += text[inner + 1];
          inner += 2;
          continue;
        }
        word += d;
        ++inner;
      }
      if (!closed) return std::unexpected(invalid);
      at = inner + 1;
      continue;
    }
    word += c;
    ++at;
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

// Answers the option to name in the error, or nothing when the word is acceptable. A value after
// "=" is cut off first: "--depth=5" is judged as "--depth". A lone "--" is refused because it
// would end the options early and turn the program's later ones into operands.
std::optional<std::string> refused_clone_flag(std::string_view word) {
  if (word == "--") return std::string(word);
  std::string_view name = word.substr(0, word.find('='));
  for (std::string_view refused : refused_long_options) {
    if (name == refused) return std::string(name);
  }
  for (char refused : refused_short_options) {
    if (name.size() == 2 && name[0] == '-' && name[1] == refused) return std::string(name);
  }
  if (name.starts_with("--")) {
    std::string_view long_name = name.substr(2);
    if (names_refused_long_option(long_name)) return std::string(name);
    // "--no-<option>" undoes an option the program may have set.
    if (long_name.starts_with("no-") && names_refused_long_option(long_name.substr(3))) {
      return std::string(name);
    }
    return std::nullopt;
  }
  // In "-qn" the scan passes q and refuses n. In "-j4b" it stops at j, so the b belongs to the
  // value and is not taken for an option.
  if (word.size() >= 2 && word[0] == '-') {
    // Short options bundle ("-qn") and take their value from the rest of
    // the word ("-bmain", "-ccore.x=y").
    for (std::size_t at = 1; at < word.size(); ++at) {
      char option = word[at];
      if (refused_short_options.find(option) != std::string_view::npos) {
        return "-" + std::string(1, option);
      }
      if (short_options_with_value.find(option) != std::string_view::npos) break;
    }
  }
  return std::nullopt;
}

std::expected<ClonePlan, std::string> plan_clone(const CloneRequest& request) {
  const CloneOptions& options = request.options;
  ClonePlan plan;

  plan.url = trim(request.remote_url);
  if (plan.url.empty()) return std::unexpected(std::string("Remote URL must not be empty."));
  if (plan.url.starts_with('-') || has_control_character(plan.url)) {
    return std::unexpected(std::string("Remote URL contains invalid characters."));
  }
  // The clone dialog takes addresses from a hosting service's list, so the
  // service would choose the command such an address runs.
  if (names_command_transport(plan.url)) {
    return std::unexpected(
        std::string("Remote URL must not use a command transport (ext:: or fd::)."));
  }

  std::string parent(trim(request.parent_path));
  if (parent.empty()) return std::unexpected(std::string("Destination folder must not be empty."));
  struct stat parent_info {};
  if (::stat(parent.c_str(), &parent_info) != 0) {
    return std::unexpected(std::string("Destination folder does not exist."));
  }
  if (!S_ISDIR(parent_info.st_mode)) {
    return std::unexpected(std::string("Destination path must be a folder."));
  }

  std::string folder =
      trimmed_value(request.directory_name).value_or(infer_clone_folder_name(plan.url));
  folder = std::string(trim(folder));
  if (folder == "." || folder == "..")
    return std::unexpected(std::string("Folder name is not valid."));
  if (folder.empty()) {
    return std::unexpected(std::string("Folder name could not be inferred. Enter a folder name."));
  }
  // Also keeps folder a single path component: appending an absolute path with the "/" operator
  // below would discard parent.
  if (has_refused_folder_character(folder)) {
    return std::unexpected(std::string("Folder name contains invalid characters."));
  }

  plan.destination = (std::filesystem::path(parent) / folder).string();
  if (auto checked = check_destination(plan.destination); !checked) {
    return std::unexpected(std::move(checked.error()));
  }

  if (options.shallow_depth && *options.shallow_depth == 0) {
    return std::unexpected(std::string("Shallow clone depth must be at least 1."));
  }
  if (options.shallow_depth && options.shallow_since) {
    return std::unexpected(
        std::string("Choose either shallow clone depth or shallow clone date, not both."));
  }

  std::optional<std::string> branch = trimmed_value(options.branch);
  if (branch && (branch->starts_with('-') || has_control_character(*branch))) {
    return std::unexpected(std::string("Branch to clone contains invalid characters."));
  }
  std::optional<std::string> since = trimmed_value(options.shallow_since);
  if (since && (since->starts_with('-') || has_control_character(*since))) {
    return std::unexpected(std::string("Shallow clone date contains invalid characters."));
  }

  std::vector<std::string> custom_words;
  if (std::optional<std::string> flags = trimmed_value(options.custom_flags)) {
    auto words = split_clone_flag_words(*flags);
    if (!words) return std::unexpected(std::move(words.error()));
    for (const std::string& word : *words) {
      if (auto refused = refused_clone_flag(word)) {
        return std::unexpected("Custom clone flag '" + *refused +
                               "' is managed by Quarn or is not allowed.");
      }
    }
    custom_words = std::move(*words);
  }

  auto sparse_paths = check_sparse_paths(options.sparse_paths);
  if (!sparse_paths) return std::unexpected(std::move(sparse_paths.error()));
  plan.sparse_paths.assign(sparse_paths->begin(), sparse_paths->end());

  plan.with_credentials = clone_uses_credentials(request.username, request.password);
  // Options before "clone" belong to git itself, those after it to the clone command. The empty
  // credential.helper pair must stay in front, since clone_repository inserts the script's helper
  // at index 2.
  std::vector<std::string>& args = plan.args;
  if (plan.with_credentials) {
    args.push_back("-c");
    args.push_back("credential.helper=");
  }
  // Also through the user's URL aliases and the submodules, which inherit it.
  args.insert(args.end(), without_command_transports.begin(), without_command_transports.end());
  args.push_back("clone");
  if (branch) {
    args.push_back("--branch");
    args.push_back(*branch);
  }
  if (options.shallow_depth) {
    args.push_back("--depth");
    args.push_back(std::to_string(*options.shallow_depth));
  }
  if (since) {
    args.push_back("--shallow-since");
    args.push_back(*since);
  }
  if (options.blobless) args.push_back("--filter=blob:none");
  // With --sparse the first checkout holds only the top-level files; clone_repository sets the
  // actual patterns after the clone.
  if (!plan.sparse_paths.empty() || options.sparse) args.push_back("--sparse");
  for (std::string& word : custom_words) args.push_back(std::move(word));
  args.push_back("--recurse-submodules");
  // After "--" neither the URL nor the destination can be read as an option.
  args.push_back("--");
  args.push_back(plan.url);
  args.push_back(plan.destination);
  return plan;
}

}  // namespace quarn
