/*
 * Builds submodule records by walking from a root repository down through its checkouts. For each
 * owner, read_owner gathers the gitlinks, names and URLs, and build_record joins them with what
 * git reports inside one checkout. collect_submodules repeats this for a whole listing, while
 * find_submodule follows a single path down. Both carry a depth and a path prefix, so a record's
 * path is relative to the root although git only knows it relative to its owner. A gitlink's path
 * must pass validate_inside before git is run in it.
 */
#include "git/worktrees/submodules.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>

#include "core/concurrency.h"
#include "core/files.h"
#include "core/process.h"
#include "core/text.h"
#include "core/text_lines.h"
#include "git/changes/status.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// --stage adds the mode, hash and stage that parse_gitlinks needs. With -z, paths come unquoted
// and end in NUL, so unusual characters in them survive.
std::vector<std::string> index_args() { return {"ls-files", "--stage", "-z"}; }
// Names and URLs of every entry in one run per owner.
std::vector<std::string> gitmodules_args() {
  // With -z, a newline parts key from value and a NUL ends each entry, so a value may itself
  // contain newlines.
  return {"config", "-z", "--file", ".gitmodules", "--get-regexp", "^submodule\\..*\\.(path|url)$"};
}
std::vector<std::string> head_args() { return {"rev-parse", "HEAD"}; }
std::vector<std::string> dirty_args() {
  // Untracked files count as changes, and so do changes in nested submodules, whatever ignore
  // setting the configuration holds.
  return {"status", "--porcelain=v1", "--untracked-files=normal", "--ignore-submodules=none"};
}
// On a detached HEAD this exits with a failure and prints nothing, which trimmed_output turns into
// an absent branch.
std::vector<std::string> branch_args() { return {"symbolic-ref", "--quiet", "--short", "HEAD"}; }

constexpr std::string_view too_deep_message = "Submodules exceed the maximum nesting depth (32).";
constexpr std::string_view not_relative_message =
    "Submodule path must be a relative path inside the repository.";

// What one owner repository says about its submodules.
struct OwnerListing {
  std::string canonical;
  std::vector<Gitlink> gitlinks;
  // The URL of a gitlink takes two lookups: path "libs/a" gives a name, and that name gives the
  // URL. The two need not be alike, since a submodule can be moved and keep its name.
  std::map<std::string, std::string> names;  // path -> name
  std::map<std::string, std::string> urls;   // name -> url
};

// A failure that ends the whole listing, as opposed to one that belongs to
// a single submodule's entry.
struct ListingFailure {
  std::string message;
  // Set only when the nesting limit is passed. Other failures can be pinned on the submodule whose
  // listing failed.
  bool whole_listing = false;
};

// realpath allocates the result with malloc when given no buffer, so it must be released with
// free. It fails for a path that does not exist.
std::expected<std::string, std::string> canonical_path(const std::string& path) {
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  if (!resolved) return std::unexpected(os_error_text(errno));
  return std::string(resolved.get());
}

// A dangling link, or a path that cannot be examined, counts as absent.
bool exists_following_links(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Whether git would read the owner's .gitmodules from its working tree: a
// regular file, never a link to one (git refuses those) nor one too large.
std::expected<bool, std::string> plain_gitmodules_file(const std::string& owner) {
  const std::string path = owner + "/.gitmodules";
  struct stat info {};
  // lstat looks at the entry itself, so a link is seen as a link. A missing file is an ordinary
  // false and not an error.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // An oversized file is an error, which makes read_owner fail instead of listing submodules
  // without their names.
  if (static_cast<std::uint64_t>(info.st_size) > repository_file_limit)
    return std::unexpected("'" + path + "' is larger than " +
                           std::to_string(repository_file_limit) + " bytes.");
  return true;
}

bool lies_inside(std::string_view inner, std::string_view outer) {
  if (inner == outer) return true;
  if (outer == "/") return inner.starts_with('/');
  // The separator test stops a shared prefix from passing: "/repo-old" starts with "/repo" but is
  // not inside it. The root directory is handled above because it already ends in the separator.
  return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/';
}

// The checks of validate_submodule_path after the repository path is made
// canonical, so an owner with many submodules resolves itself once.
std::expected<std::string, std::string> validate_inside(const std::string& canonical_repository,
                                                        std::string_view submodule) {
  if (submodule.empty() || submodule.starts_with('-') || submodule.starts_with('/')) {
    return std::unexpected(std::string(not_relative_message));
  }
  bool first = true;
  for (std::string_view component : split_every_field(submodule, '/')) {
    // Doubled and trailing slashes are skipped, and so is a "." after a real component: "a/./b"
    // passes and "./a" is refused. A ".." is refused at any position, even where it would stay
    // inside.
    if (component.empty() || (component == "." && !first)) continue;
    if (component == "." || component == "..") {
      return std::unexpected(std::string(not_relative_message));
    }
    first = false;
  }
  std::string joined = canonical_repository + "/" + std::string(submodule);
  std::filesystem::path nearest(joined);
  // The submodule may not be on disk yet, so the check climbs to the nearest ancestor that exists.
  // For "/repo/libs/new" with only "/repo/libs" present, "/repo/libs" is resolved, and if that is
  // a link to "/tmp" the path is refused.
  while (!exists_following_links(nearest.string())) {
    // The root directory is its own parent, so without this stop the loop would never end.
    if (!nearest.has_relative_path()) return std::unexpected(std::string("Invalid submodule path"));
    nearest = nearest.parent_path();
  }
  QUARN_TRY(std::string resolved, canonical_path(nearest.string()));
  if (!lies_inside(resolved, canonical_repository)) {
    return std::unexpected(std::string("Submodule path points outside the repository."));
  }
  // The path is returned as joined, with links inside the repository left unresolved.
  return joined;
}

std::optional<std::pair<std::string, std::string>> split_gitmodules_entry(std::string_view entry,
                                                                          std::string_view suffix) {
  std::string text = to_valid_utf8(entry);
  std::size_t newline = text.find('\n');
  // A key written without a value has no newline in this output and is skipped.
  if (newline == std::string::npos) return std::nullopt;
  std::string key = text.substr(0, newline);
  constexpr std::string_view prefix = "submodule.";
  // The length test keeps prefix and suffix from sharing a dot. "submodule.path" has 14 characters
  // and matches both ends, but 10 + 5 are needed, so it is rejected before the subtraction below
  // could wrap around.
  if (key.size() < prefix.size() + suffix.size() || !key.starts_with(prefix) ||
      !key.ends_with(suffix)) {
    return std::nullopt;
  }
  // Only the two ends are cut off, so a name may contain dots: "submodule.a.b.path" gives "a.b".
  std::string name = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
  return std::pair{std::move(name), text.substr(newline + 1)};
}

std::expected<OwnerListing, std::string> read_owner(const std::string& owner) {
  OwnerListing listing;
  QUARN_TRY(std::string index, run_git(owner, index_args()));
  listing.gitlinks = parse_gitlinks(index);
  QUARN_TRY(listing.canonical, canonical_path(owner));
  QUARN_TRY(bool has_gitmodules, plain_gitmodules_file(owner));
  // Gitlinks without a .gitmodules are still listed; build_record then uses the path as the name
  // and leaves the URL empty.
  if (!has_gitmodules) return listing;
  QUARN_TRY(GitProcessOutput config, run_git_output(owner, gitmodules_args()));
  // Exit code 1: no entry matched.
  if (config.status.code != 0 && config.status.code != 1) {
    return std::unexpected(git_failure_detail(config));
  }
  for (std::string_view entry : split_nul_records(config.stdout_bytes)) {
    if (auto path = parse_gitmodules_path_line(entry)) {
      // A repeated key overwrites the earlier value, as git lets the last setting win.
      listing.names[path->first] = path->second;
    } else if (auto url = parse_gitmodules_url_line(entry)) {
      listing.urls[url->first] = url->second;
    }
  }
  return listing;
}

std::optional<std::string> trimmed_output(std::string_view directory,
                                          const std::vector<std::string>& args) {
  auto output = run_git(directory, args);
  if (!output) return std::nullopt;
  return std::string(trim(to_valid_utf8(*output)));
}

GitSubmodule build_record(const OwnerListing& owner, const std::string& owner_path,
                          const std::string& prefix, std::uint32_t depth, const Gitlink& link) {
  GitSubmodule record;
  // The fields known from the owner are filled first, so a record that ends early with an error
  // still says which submodule it is about.
  record.relative_path = link.path;
  record.path = prefix + link.path;
  record.owner_path = owner_path;
  record.full_path = owner.canonical + "/" + link.path;
  auto named = owner.names.find(link.path);
  record.name = named == owner.names.end() ? link.path : named->second;
  if (auto url = owner.urls.find(record.name); url != owner.urls.end()) record.url = url->second;
  record.recorded_commit = link.commit;
  record.conflicted = link.conflicted;
  record.depth = depth;
  // The path text was altered to make it valid, so it may name another directory than the one in
  // the index. Nothing is run there.
  if (!link.valid_utf8) {
    record.error = "Submodule path is not UTF-8";
    record.path_refused = true;
    return record;
  }
  if (auto checked = validate_inside(owner.canonical, link.path); !checked) {
    record.error = std::move(checked.error());
    record.path_refused = true;
    return record;
  }
  // No .git means the submodule is not initialized: no error and no local commit. Stopping also
  // matters because git run there would find the owner's repository. The entry may be a file or a
  // directory.
  if (!exists_following_links(record.full_path + "/.git")) return record;
  auto head = run_git(record.full_path, head_args());
  if (!head) {
    record.error = std::move(head.error());
    return record;
  }
  record.local_commit = std::string(trim(to_valid_utf8(*head)));
  auto status = run_git(record.full_path, dirty_args());
  if (!status) {
    record.error = std::move(status.error());
    return record;
  }
  // The porcelain format prints nothing when there are no changes, so any output means dirty.
  record.dirty = !status->empty();
  record.branch = trimmed_output(record.full_path, branch_args());
  return record;
}

// Only a readable checkout has submodules of its own to list.
bool can_descend(const GitSubmodule& record) { return !record.error && record.local_commit; }

std::expected<void, ListingFailure> collect_submodules(const std::string& owner_path,
                                                       const std::string& prefix,
                                                       std::uint32_t depth, bool recursive,
                                                       std::vector<GitSubmodule>& out) {
  // The root's own submodules have depth 0, so depth 32 is still read and 33 fails.
  if (depth > max_submodule_depth) {
    return std::unexpected(ListingFailure{std::string(too_deep_message), true});
  }
  auto owner = read_owner(owner_path);
  if (!owner) return std::unexpected(ListingFailure{std::move(owner.error()), false});
  // The records of one owner are read side by side; the descent into each
  // stays in order so the listing keeps its pre-order.
  std::vector<GitSubmodule> records(owner->gitlinks.size());
  run_side_by_side(records.size(), [&](std::size_t index) {
    // Each call writes only its own slot of a vector that is already full size, and the owner is
    // only read, so no lock is needed. Appending to the vector here would break that.
    records[index] = build_record(*owner, owner_path, prefix, depth, owner->gitlinks[index]);
  });
  for (GitSubmodule& record : records) {
    out.push_back(std::move(record));
    // The record is reached by index from here on, because adding children below can move the
    // storage of the output.
    std::size_t index = out.size() - 1;
    if (!recursive || !can_descend(out[index])) continue;
    // Children are gathered apart and appended only on success, so a failed nested listing leaves
    // its error on the parent and no partial children.
    std::vector<GitSubmodule> nested;
    std::string nested_owner = out[index].full_path;
    auto listed = collect_submodules(nested_owner, out[index].path + "/", depth + 1, true, nested);
    if (!listed) {
      if (listed.error().whole_listing) return listed;
      out[index].error = std::move(listed.error().message);
      continue;
    }
    // Children directly follow their parent, giving an order such as "a", "a/x", "b".
    for (GitSubmodule& child : nested) out.push_back(std::move(child));
  }
  return {};
}

}  // namespace

std::vector<Gitlink> parse_gitlinks(std::string_view output) {
  std::map<std::string, Gitlink> by_path;
  for (std::string_view piece : split_nul_records(output)) {
    std::size_t tab = piece.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string metadata = to_valid_utf8(piece.substr(0, tab));
    std::vector<std::string_view> fields;
    for (std::string_view field : split_every_field(metadata, ' ')) {
      for (std::string_view part : split_every_field(field, '\t')) {
        // The fields are views into the metadata string, which must outlive them.
        if (!trim(part).empty()) fields.push_back(trim(part));
      }
    }
    // 160000 is git's mode for a gitlink; ordinary files, links and lines of another shape are
    // passed over.
    if (fields.size() != 3 || fields[0] != "160000") continue;
    std::string_view path = piece.substr(tab + 1);
    bool valid = is_valid_utf8(path);
    // The key is the raw path, so two invalid paths that become the same text remain two entries.
    // A stage other than 0 marks a conflict: stages 1, 2 and 3 of one path overwrite each other,
    // and the commit of stage 3 remains.
    by_path[std::string(path)] = Gitlink{valid ? std::string(path) : to_valid_utf8(path),
                                         std::string(fields[1]), fields[2] != "0", valid};
  }
  std::vector<Gitlink> gitlinks;
  gitlinks.reserve(by_path.size());
  for (auto& [path, link] : by_path) gitlinks.push_back(std::move(link));
  return gitlinks;
}

std::optional<std::pair<std::string, std::string>> parse_gitmodules_path_line(
    std::string_view entry) {
  auto split = split_gitmodules_entry(entry, ".path");
  if (!split) return std::nullopt;
  // The pair is turned round to (path, name), since gitlinks are looked up by path. The URL parser
  // keeps the name first.
  return std::pair{std::move(split->second), std::move(split->first)};
}

std::optional<std::pair<std::string, std::string>> parse_gitmodules_url_line(
    std::string_view entry) {
  auto split = split_gitmodules_entry(entry, ".url");
  if (!split) return std::nullopt;
  return std::pair{std::move(split->first), std::string(trim(split->second))};
}

std::expected<std::string, std::string> validate_submodule_path(std::string_view repository,
                                                                std::string_view submodule) {
  // Tested before the repository is resolved, so a malformed path gets this message even when the
  // repository cannot be found.
  if (submodule.empty() || submodule.starts_with('-') || submodule.starts_with('/')) {
    return std::unexpected(std::string(not_relative_message));
  }
  QUARN_TRY(std::string canonical, canonical_path(std::string(repository)));
  return validate_inside(canonical, submodule);
}

std::expected<std::vector<GitSubmodule>, std::string> read_submodules(const std::string& root,
                                                                      bool recursive) {
  std::vector<GitSubmodule> submodules;
  auto collected = collect_submodules(root, "", 0, recursive, submodules);
  // Records gathered before a failure are dropped. An unreadable root fails the call, because it
  // has no parent record to carry the error.
  if (!collected) return std::unexpected(std::move(collected.error().message));
  return submodules;
}

std::expected<std::optional<GitSubmodule>, std::string> find_submodule(
    const std::string& root, std::string_view module_path) {
  std::string owner_path = root;
  std::string prefix;
  // For "a/x/y" with a gitlink "a" in the root, the first round steps into "a" and sets the prefix
  // to "a/". The second round finds the gitlink "x/y" there, and the joined path matches.
  for (std::uint32_t depth = 0;; ++depth) {
    if (depth > max_submodule_depth) return std::unexpected(std::string(too_deep_message));
    QUARN_TRY(OwnerListing owner, read_owner(owner_path));
    const Gitlink* below = nullptr;
    for (const Gitlink& link : owner.gitlinks) {
      std::string path = prefix + link.path;
      if (path == module_path) return build_record(owner, owner_path, prefix, depth, link);
      // The slash must follow the match, so "libs/ab" is not taken to lie below "libs/a".
      if (module_path.size() > path.size() && module_path.starts_with(path) &&
          module_path[path.size()] == '/') {
        below = &link;
      }
    }
    if (below == nullptr) return std::nullopt;
    // The step goes through the same path checks as a listed record, so the descent cannot enter a
    // refused directory.
    GitSubmodule step = build_record(owner, owner_path, prefix, depth, *below);
    if (step.error) return std::unexpected(std::move(*step.error));
    // Below a submodule that is not checked out there is nothing to find, which is an absent
    // result and not an error.
    if (!step.local_commit) return std::nullopt;
    owner_path = step.full_path;
    prefix = step.path + "/";
  }
}

CommandResult list_submodules_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto recursive, read_arg<bool>(call, "recursive"));
  return run_blocking_work("Could not load submodules", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(auto submodules, read_submodules(root, recursive));
    return Json(submodules);
  });
}

}  // namespace quarn
