// Submodules of a repository at every nesting depth, found from the gitlink
// entries of each owner's index, named and given URLs by the owner's
// .gitmodules. A submodule that cannot be read (a path that leaves its
// owner, a broken checkout, an unreadable nested listing) is listed with its
// own `error` and does not hide its siblings. Also the commands that add
// submodules, act on one of them and pin one to a revision.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"

namespace quarn {

inline constexpr std::uint32_t max_submodule_depth = 32;

struct GitSubmodule {
  std::string name;
  std::string path;
  std::string owner_path;
  std::string relative_path;
  std::string full_path;
  std::string url;
  std::optional<std::string> branch;
  std::string recorded_commit;
  std::optional<std::string> local_commit;
  bool dirty = false;
  bool conflicted = false;
  std::uint32_t depth = 0;
  // Why this submodule could not be read, or null.
  std::optional<std::string> error;
  // The path was refused: nothing may run in it or below it.
  bool path_refused = false;
};

template <>
struct JsonRecord<GitSubmodule> {
  static constexpr std::string_view name = "GitSubmodule";
  static constexpr auto fields = std::make_tuple(
      json_field("name", &GitSubmodule::name), json_field("path", &GitSubmodule::path),
      json_field("owner_path", &GitSubmodule::owner_path),
      json_field("relative_path", &GitSubmodule::relative_path),
      json_field("full_path", &GitSubmodule::full_path), json_field("url", &GitSubmodule::url),
      json_field("branch", &GitSubmodule::branch),
      json_field("recorded_commit", &GitSubmodule::recorded_commit),
      json_field("local_commit", &GitSubmodule::local_commit),
      json_field("dirty", &GitSubmodule::dirty),
      json_field("conflicted", &GitSubmodule::conflicted),
      json_field("depth", &GitSubmodule::depth), json_field("error", &GitSubmodule::error));
};

// One gitlink of an owner's index: the last stage listed for its path wins.
struct Gitlink {
  std::string path;
  std::string commit;
  bool conflicted = false;
  bool valid_utf8 = true;
};
// Gitlinks of `ls-files --stage -z` output, sorted by the bytes of their path.
std::vector<Gitlink> parse_gitlinks(std::string_view output);
// One entry of `config -z --get-regexp` output: ("submodule.NAME.path\nVALUE").
std::optional<std::pair<std::string, std::string>> parse_gitmodules_path_line(
    std::string_view entry);
// The same for ".url" keys: (name, value trimmed).
std::optional<std::pair<std::string, std::string>> parse_gitmodules_url_line(
    std::string_view entry);

// The absolute working-tree path of a submodule, refusing paths that climb
// out of the repository by name or through a symbolic link.
std::expected<std::string, std::string> validate_submodule_path(std::string_view repository,
                                                                std::string_view submodule);

std::expected<std::vector<GitSubmodule>, std::string> read_submodules(const std::string& root,
                                                                      bool recursive);
// The one record whose `path` is `module_path`, reading only the owners on
// the way down to it. Nothing when no such submodule exists.
std::expected<std::optional<GitSubmodule>, std::string> find_submodule(
    const std::string& root, std::string_view module_path);

CommandResult list_submodules_command(CommandContext& call);
CommandResult add_submodule_command(CommandContext& call);
CommandResult submodule_action_command(CommandContext& call);
CommandResult checkout_submodule_revision_command(CommandContext& call);

}  // namespace quarn
