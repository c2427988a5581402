/*
 * Finds out whether a repository uses Git LFS, sets it up there, downloads its objects and reads
 * its file and pattern listings. pull_lfs_objects_if_used joins the parts: it gathers the
 * attribute patterns, asks for the file listing only when there are none, then activates LFS or
 * just checks that it is installed, and pulls last. Activation also keeps .gitattributes from
 * being ignored, with the help of the .gitignore append. JSON listings go through a strict read
 * that refuses repeated known fields. Nothing is cached between calls, so each one asks git and
 * the disk afresh.
 */
#include "git/repository/lfs.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <span>
#include <sstream>

#include "core/files.h"
#include "core/process.h"
#include "core/text.h"
#include "core/text_lines.h"
#include "git/refs/remote_names.h"
#include "git/repository/ignore.h"
#include "git/runner/auth.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// Readers of git-lfs's JSON: every field but `name` has a default.
struct LfsFileRecord {
  std::string name;
  std::optional<std::uint64_t> size;
  std::optional<bool> checkout;
  std::optional<bool> downloaded;
  std::optional<std::string> oid_type;
  std::optional<std::string> oid;
  std::optional<std::string> version;
};

struct LfsFilesRecord {
  std::optional<std::vector<LfsFileRecord>> files;
};

// `pattern` and `source` are the two fields without a fallback value; read_lfs_patterns_json fills
// in the optional ones.
struct LfsPatternRecord {
  std::string pattern;
  std::string source;
  std::optional<bool> lockable;
  std::optional<bool> tracked;
};

struct LfsPatternsRecord {
  std::optional<std::vector<LfsPatternRecord>> patterns;
};

}  // namespace

// A specialisation has to stand in the namespace of its template, so the unnamed namespace is
// closed before these four and opened again after them.
template <>
struct JsonRecord<LfsFileRecord> {
  static constexpr std::string_view name = "GitLfsFile";
  static constexpr auto fields = std::make_tuple(
      json_field("name", &LfsFileRecord::name), json_field("size", &LfsFileRecord::size),
      json_field("checkout", &LfsFileRecord::checkout),
      json_field("downloaded", &LfsFileRecord::downloaded),
      json_field("oid_type", &LfsFileRecord::oid_type), json_field("oid", &LfsFileRecord::oid),
      json_field("version", &LfsFileRecord::version));
};

template <>
struct JsonRecord<LfsFilesRecord> {
  static constexpr std::string_view name = "GitLfsFilesOutput";
  static constexpr auto fields = std::make_tuple(json_field("files", &LfsFilesRecord::files));
};

template <>
struct JsonRecord<LfsPatternRecord> {
  static constexpr std::string_view name = "GitLfsPattern";
  static constexpr auto fields =
      std::make_tuple(json_field("pattern", &LfsPatternRecord::pattern),
                      json_field("source", &LfsPatternRecord::source),
                      json_field("lockable", &LfsPatternRecord::lockable),
                      json_field("tracked", &LfsPatternRecord::tracked));
};

template <>
struct JsonRecord<LfsPatternsRecord> {
  static constexpr std::string_view name = "GitLfsPatternsOutput";
  static constexpr auto fields =
      std::make_tuple(json_field("patterns", &LfsPatternsRecord::patterns));
};

namespace {

// Both lists have to name the same fields as the JsonRecord tables above: a field left out here
// would escape the duplicate check. Their order has no effect.
constexpr std::array<std::string_view, 7> lfs_file_keys{
    "name", "size", "checkout", "downloaded", "oid_type", "oid", "version"};
constexpr std::array<std::string_view, 4> lfs_pattern_keys{"pattern", "source", "lockable",
                                                           "tracked"};

// A known field given twice in one object (the top object's `list_key`, or a
// record of that list), which the readers refuse rather than letting the last
// value win.
std::optional<std::string> duplicate_field(std::string_view text, std::string_view list_key,
                                           std::span<const std::string_view> record_keys) {
  // `top` is the outermost object, `list` the array under its `list_key`, and `record` an object
  // directly inside that array. Repeated keys in `other`, such as an object nested in a record,
  // are not reported.
  enum class Role { top, list, record, other };
  struct Frame {
    Role role;
    std::string last_key;
    std::set<std::string> keys;
  };
  // One frame for each object or array still open. For `{"files":[{"name":"a","name":"b"}]}` the
  // stack grows to top, list, record; the second `name` is already in the record's key set, so
  // `name` is the answer. The next record starts with an empty set, so the same key may appear
  // there again.
  std::vector<Frame> frames;
  std::optional<std::string> duplicate;
  Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start: {
        Role role = Role::other;
        if (frames.empty()) {
          role = Role::top;
        } else if (frames.back().role == Role::list) {
          role = Role::record;
        }
        frames.push_back({role, {}, {}});
        break;
      }
      case Json::parse_event_t::array_start: {
        // The array starts right after its key, so last_key still holds the name it belongs to. An
        // array as the outermost value finds no frame and becomes `other`.
        bool list = !frames.empty() && frames.back().role == Role::top &&
                    frames.back().last_key == list_key;
        frames.push_back({list ? Role::list : Role::other, {}, {}});
        break;
      }
      case Json::parse_event_t::key: {
        Frame& frame = frames.back();
        frame.last_key = parsed.get<std::string>();
        bool known =
            (frame.role == Role::top && frame.last_key == list_key) ||
            (frame.role == Role::record && std::find(record_keys.begin(), record_keys.end(),
                                                     frame.last_key) != record_keys.end());
        // The insert runs for known keys alone, and a later repeat does not replace the first one
        // found.
        if (known && !frame.keys.insert(frame.last_key).second && !duplicate) {
          duplicate = frame.last_key;
        }
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!frames.empty()) frames.pop_back();
        break;
      case Json::parse_event_t::value:
        break;
    }
    return true;
  };
  try {
    // A Json object keeps one value per key, so repeats show only while parsing; that is why the
    // text is parsed a second time and the result dropped.
    Json discarded = Json::parse(text, callback);
  } catch (const Json::exception&) {
    // Malformed text is not reported here, because both callers have already parsed it and
    // answered that error.
    return std::nullopt;
  }
  return duplicate;
}

// The `!` takes back an earlier ignore match, and the slash limits the line to the file at the
// root.
constexpr std::string_view unignore_line = "!/.gitattributes";

// The last non-blank line of the root's .gitignore, without its line end.
std::expected<std::string, std::string> last_gitignore_line(const std::string& root) {
  QUARN_TRY(auto read, read_repository_file(root + "/.gitignore", repository_file_limit));
  // No file counts as empty text, so the result is an empty string, which differs from
  // unignore_line and leads to an append.
  const std::string text = read.value_or(std::string());
  std::string last;
  for (std::string_view line : split_output_lines(text)) {
    while (line.ends_with('\r')) line.remove_suffix(1);
    // Trimming only decides whether the line is blank. The line is kept with its other blanks, so
    // the comparison with unignore_line stays exact.
    if (!trim(line).empty()) last = line;
  }
  return last;
}

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string forward_slashes(std::string_view text) {
  std::string converted(text);
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return converted;
}

}  // namespace

namespace {

// An empty user name beside a password still counts as credentials; a user name with no password
// value does not.
bool credentials_given(const std::optional<std::string>& username,
                       const std::optional<std::string>& password) {
  return username && password && !(username->empty() && password->empty());
}

std::string ignore_rules_error(std::string_view detail) {
  return "Could not inspect Git ignore rules: " + std::string(detail);
}

}  // namespace

// A git that cannot be started, a failing exit and blank output all give nothing, so callers can
// use the result as a plain test for an installed git-lfs.
std::optional<std::string> git_lfs_version() {
  ProcessSpec spec = git_command();
  spec.arg("lfs").arg("version");
  auto output = run_git_command(spec);
  if (!output || !output->success()) return std::nullopt;
  std::string decoded = to_valid_utf8(output->stdout_bytes);
  std::string_view version = trim(decoded);
  if (version.empty()) return std::nullopt;
  return std::string(version);
}

std::expected<std::vector<GitLfsFile>, std::string> read_lfs_files_json(std::string_view text) {
  auto parsed = parse_json_text(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  if (auto duplicate = duplicate_field(text, "files", lfs_file_keys)) {
    return std::unexpected("duplicate field `" + *duplicate + "`");
  }
  auto record = JsonReader<LfsFilesRecord>::read(*parsed);
  if (!record) return std::unexpected(json_text_error(text, record.error()));
  std::vector<GitLfsFile> files;
  // A record of `{"name":"a.bin"}` alone becomes size 0, not checked out, not downloaded, with
  // empty texts. A missing list gives an empty result, not an error.
  for (LfsFileRecord& entry : record->files.value_or(std::vector<LfsFileRecord>{})) {
    files.push_back({std::move(entry.name), entry.size.value_or(0), entry.checkout.value_or(false),
                     entry.downloaded.value_or(false), entry.oid_type.value_or(""),
                     entry.oid.value_or(""), entry.version.value_or("")});
  }
  return files;
}

std::expected<std::vector<GitLfsPattern>, std::string> read_lfs_patterns_json(
    std::string_view text) {
  auto parsed = parse_json_text(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  if (auto duplicate = duplicate_field(text, "patterns", lfs_pattern_keys)) {
    return std::unexpected("duplicate field `" + *duplicate + "`");
  }
  // A missing list is an empty one, but a null in its place is refused.
  if (parsed->is_object()) {
    // Once read into an optional, null and a missing list look the same, so null has to be caught
    // on the parsed value.
    auto list = parsed->find("patterns");
    if (list != parsed->end() && list->is_null()) {
      JsonReadError error = invalid_type(*list, "a sequence");
      // The path makes the error point at the list instead of the top object.
      error.path.emplace_back(std::string("patterns"));
      return std::unexpected(json_text_error(text, error));
    }
  }
  auto record = JsonReader<LfsPatternsRecord>::read(*parsed);
  if (!record) return std::unexpected(json_text_error(text, record.error()));
  std::vector<GitLfsPattern> patterns;
  // A missing `tracked` means true, unlike `lockable`, where it means false.
  for (LfsPatternRecord& entry : record->patterns.value_or(std::vector<LfsPatternRecord>{})) {
    patterns.push_back({std::move(entry.pattern), std::move(entry.source),
                        entry.lockable.value_or(false), entry.tracked.value_or(true)});
  }
  return patterns;
}

// All checks see the trimmed text, which is also what is returned, so blanks in front cannot hide
// a leading dash. The limit counts bytes: 1024 pass, 1025 do not. A leading dash is refused
// because a command line would read it as an option.
std::expected<std::string, std::string> validate_lfs_pattern(std::string_view text) {
  std::string_view pattern = trim(text);
  if (pattern.empty()) return std::unexpected(std::string("Git LFS pattern must not be empty."));
  if (pattern.size() > 1024) return std::unexpected(std::string("Git LFS pattern is too long."));
  if (pattern.starts_with('-')) {
    return std::unexpected(std::string("Git LFS pattern must not start with '-'."));
  }
  if (has_control_character(pattern)) {
    return std::unexpected(std::string("Git LFS pattern contains invalid control characters."));
  }
  return std::string(pattern);
}

// Cuts a line at its first two blanks only, so a path keeps the blanks inside it: `4d7a * img/a
// b.png` gives oid `4d7a`, marker `*` and path `img/a b.png`. Lines of another shape are skipped
// without an error. This form carries no size, so 0 is stored.
std::vector<GitLfsFile> parse_lfs_plain_listing(std::string_view output) {
  std::vector<GitLfsFile> files;
  const std::string text = to_valid_utf8(output);
  for (std::string_view line : split_output_lines(text)) {
    std::size_t first = line.find(' ');
    if (first == std::string_view::npos) continue;
    std::size_t second = line.find(' ', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view oid = trim(line.substr(0, first));
    std::string_view marker = trim(line.substr(first + 1, second - first - 1));
    std::string_view path = trim(line.substr(second + 1));
    if (oid.empty() || path.empty() || (marker != "*" && marker != "-")) continue;
    // The single marker stands for both flags, checked out and downloaded, as the plain listing
    // does not tell them apart.
    bool present = marker == "*";
    files.push_back({std::string(path), 0, present, present, "sha256", std::string(oid),
                     std::string(lfs_pointer_version)});
  }
  return files;
}

std::expected<std::vector<GitLfsFile>, std::string> list_lfs_files(const std::string& root) {
  std::vector<GitLfsFile> files;
  // Any failure of this run leads to the plain listing, so when both fail the caller sees the
  // error of the second. Output that arrives but cannot be read is an error at once, with no
  // second try.
  if (auto json = run_git(root, {"lfs", "ls-files", "--long", "--size", "--json"})) {
    auto read = read_lfs_files_json(*json);
    if (!read) return std::unexpected("Git LFS returned invalid file data: " + read.error());
    files = std::move(*read);
  } else {
    // An older git-lfs without "--json".
    QUARN_TRY(std::string plain, run_git(root, {"lfs", "ls-files", "--long"}));
    files = parse_lfs_plain_listing(plain);
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const GitLfsFile& a, const GitLfsFile& b) { return a.name < b.name; });
  return files;
}

// Appends to `patterns` and leaves earlier entries alone, which lets the caller gather several
// files in one list. Only lines that set `filter=lfs` add an entry.
void parse_lfs_attributes(std::string_view text, std::string_view source,
                          std::vector<GitLfsPattern>& patterns) {
  const std::string converted_source = forward_slashes(source);
  for (std::string_view line : split_output_lines(text)) {
    std::string_view trimmed = trim(line);
    if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == '!') continue;
    // Only the blanks in front are cut. The subtraction works because `trimmed` is a view into the
    // same characters as `line`.
    line.remove_prefix(static_cast<std::size_t>(trimmed.data() - line.data()));

    std::string pattern;
    bool escaped = false;
    std::size_t at = 0;
    for (; at < line.size(); ++at) {
      char c = line[at];
      if (escaped) {
        pattern += c;
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (is_ascii_space(c)) {
        break;
      } else {
        pattern += c;
      }
    }
    // A line that ends with its pattern sets no attributes, so it cannot name the LFS filter.
    if (at >= line.size() || pattern.empty()) continue;

    bool lfs = false;
    bool lockable = false;
    std::string_view rest = line.substr(at);
    while (!rest.empty()) {
      while (!rest.empty() && is_ascii_space(rest.front())) rest.remove_prefix(1);
      std::size_t end = 0;
      while (end < rest.size() && !is_ascii_space(rest[end])) ++end;
      // Tokens are compared whole, so `filter=other` and `-lockable` set neither flag. Blanks at
      // the end of the line leave an empty token and an empty rest, which ends the loop.
      std::string_view token = rest.substr(0, end);
      if (token == "filter=lfs") lfs = true;
      if (token == "lockable") lockable = true;
      rest.remove_prefix(end);
    }
    if (!lfs) continue;
    patterns.push_back({std::move(pattern), converted_source, lockable, true});
  }
}

std::expected<void, std::string> read_attributes_file(const std::string& path,
                                                      std::string_view source,
                                                      std::vector<GitLfsPattern>& patterns,
                                                      bool follow_link) {
  QUARN_TRY(auto text, read_repository_file(path, repository_file_limit, follow_link));
  // A file without content to read or with invalid UTF-8 adds no patterns and is not an error;
  // only a failed read is passed on.
  if (text && is_valid_utf8(*text)) parse_lfs_attributes(*text, source, patterns);
  return {};
}

std::expected<std::vector<GitLfsPattern>, std::string> collect_lfs_attribute_patterns(
    const std::string& root) {
  std::vector<GitLfsPattern> patterns;
  // The root file is read directly, not through the listing below, because `--exclude-standard`
  // would leave it out when it is untracked and ignored.
  if (auto read = read_attributes_file(root + "/.gitattributes", ".gitattributes", patterns); !read)
    return std::unexpected(std::move(read.error()));
  // A failing listing is passed over, and the patterns found so far still count. The root file is
  // skipped in the loop, since it has been read already.
  if (auto listed =
          run_git(root, {"ls-files", "-z", "--cached", "--others", "--exclude-standard"})) {
    for (std::string_view record : split_nul_records(*listed)) {
      std::string path = to_valid_utf8(record);
      std::string normalised = forward_slashes(path);
      if (normalised == ".gitattributes") continue;
      if (!normalised.ends_with("/.gitattributes")) continue;
      if (auto read = read_attributes_file(root + "/" + path, path, patterns); !read)
        return std::unexpected(std::move(read.error()));
    }
  }
  // Git is asked for the place because `.git` need not be a directory: in a linked worktree it is
  // a file that points elsewhere.
  if (auto answer = run_git(root, {"rev-parse", "--git-path", "info/attributes"})) {
    std::string decoded = to_valid_utf8(*answer);
    std::string path(trim(decoded));
    if (!path.empty()) {
      // A relative answer counts from the directory git ran in, so `.git/info/attributes` is
      // joined to the root.
      if (!path.starts_with('/')) path = root + "/" + path;
      // Outside the working tree git follows a link here.
      if (auto read = read_attributes_file(path, ".git/info/attributes", patterns, true); !read)
        return std::unexpected(std::move(read.error()));
    }
  }
  std::stable_sort(patterns.begin(), patterns.end(),
                   [](const GitLfsPattern& a, const GitLfsPattern& b) {
                     if (a.source != b.source) return a.source < b.source;
                     return a.pattern < b.pattern;
                   });
  // std::unique drops only neighbours that are equal, so the sort by source and pattern has to
  // come first.
  patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
  return patterns;
}

// Exit code 1 is an answer here, not a failure, so the process is run directly and its code read:
// 0 means ignored, 1 not ignored, anything else an error. `--no-index` makes git judge by the
// rules alone; otherwise a tracked .gitattributes would count as not ignored.
std::expected<bool, std::string> is_gitattributes_ignored(const std::string& root) {
  ProcessSpec spec = git_command_in(root);
  spec.arg("check-ignore").arg("--quiet").arg("--no-index").arg("--").arg(".gitattributes");
  auto output = run_process(spec);
  if (!output) return std::unexpected(ignore_rules_error(output.error().failure.error.text()));
  if (output->status.code == 0) return true;
  if (output->status.code == 1) return false;
  GitProcessOutput finished{std::move(output->stdout_bytes), std::move(output->stderr_bytes),
                            output->status};
  return std::unexpected(ignore_rules_error(git_failure_detail(finished)));
}

std::expected<void, std::string> ensure_gitattributes_not_ignored(const std::string& root) {
  QUARN_TRY(bool ignored, is_gitattributes_ignored(root));
  if (!ignored) return {};
  // The line already closing the file is not written again: a repeated
  // attempt would only pile up copies. An earlier copy that a later rule
  // overrides still gets a new line at the end, where it wins.
  QUARN_TRY(std::string last_line, last_gitignore_line(root));
  if (last_line != unignore_line) {
    QUARN_TRY([[maybe_unused]] bool appended, append_gitignore_pattern(root, unignore_line, false));
  }
  // Git has the last word: the line may have been there already, or may not have been enough, and
  // then the caller gets an error instead of a setup whose attributes stay ignored.
  QUARN_TRY(bool still_ignored, is_gitattributes_ignored(root));
  if (still_ignored) {
    return std::unexpected(
        std::string("`.gitattributes` is still ignored. Check higher-priority Git ignore rules."));
  }
  return {};
}

// The version is asked first so that a missing git-lfs gives its own message instead of git's
// error for an unknown command. `--local` keeps the setup in this repository's configuration, away
// from the user's global one.
std::expected<void, std::string> activate_lfs_in_repository(const std::string& root) {
  if (!git_lfs_version()) return std::unexpected(std::string(lfs_unavailable_message));
  QUARN_TRY([[maybe_unused]] std::string output, run_git(root, {"lfs", "install", "--local"}));
  return ensure_gitattributes_not_ignored(root);
}

std::expected<void, std::string> run_lfs_pull(const std::string& root,
                                              const std::optional<std::string>& remote,
                                              const std::optional<std::string>& username,
                                              const std::optional<std::string>& password) {
  std::vector<std::string> args{"lfs", "pull"};
  // With no remote, or a blank one, the argument is left out and git-lfs picks the remote itself.
  // A given name is validated before it reaches the command line.
  if (remote && !trim(*remote).empty()) {
    QUARN_TRY(std::string name, validate_remote_name(root, trim(*remote), true));
    args.push_back(std::move(name));
  }
  GitProcessOutput finished;
  // Both branches only fill `finished`, so a failed pull is reported the same way with or without
  // credentials. Reading the two optionals is valid because credentials_given has checked that
  // both hold a value.
  if (credentials_given(username, password)) {
    QUARN_TRY(finished, run_git_authenticated_output(root, args, *username, *password));
  } else {
    ProcessSpec spec = git_command_in(root);
    for (const std::string& arg : args) spec.arg(arg);
    // Without this git could wait for a user name at a terminal nobody is watching; now it fails
    // instead.
    spec.set_env("GIT_TERMINAL_PROMPT", "0");
    limit_remote_silence(spec);
    auto output = run_process(spec);
    if (!output) {
      return std::unexpected("Could not start Git LFS: " + output.error().failure.error.text());
    }
    finished = git_process_output(std::move(*output));
  }
  if (finished.success()) return {};
  return std::unexpected(auth_aware_failure(git_failure_detail(finished), "Git LFS pull failed: "));
}

// A repository that does not use LFS is a success with nothing done, so git-lfs need not be
// installed for it. Once patterns or files are found, a missing git-lfs is an error whatever
// `install` says.
std::expected<void, std::string> pull_lfs_objects_if_used(
    const std::string& root, const std::optional<std::string>& remote,
    const std::optional<std::string>& username, const std::optional<std::string>& password,
    bool install) {
  QUARN_TRY(auto patterns, collect_lfs_attribute_patterns(root));
  if (patterns.empty()) {
    // Without attribute patterns, only files git-lfs already knows count; a
    // failing listing (no git-lfs at all) means there are none.
    auto files = list_lfs_files(root);
    if (!files || files->empty()) return {};
  }
  // Activation checks the version itself, so the other branch repeats only that check and leaves
  // configuration and .gitignore untouched.
  if (install) {
    if (auto activated = activate_lfs_in_repository(root); !activated) {
      return std::unexpected(std::move(activated.error()));
    }
  } else if (!git_lfs_version()) {
    return std::unexpected(std::string(lfs_unavailable_message));
  }
  return run_lfs_pull(root, remote, username, password);
}

}  // namespace quarn
