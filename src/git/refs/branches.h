// The branch list: every local and remote-tracking branch from one
// for-each-ref run, with the branch HEAD points to marked and each local
// branch's upstream. Also the short name of the current branch.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"

namespace quarn {

struct GitBranch {
  std::string name;
  bool current = false;
  bool remote = false;
  std::optional<std::string> upstream;
  bool operator==(const GitBranch&) const = default;
};

template <>
struct JsonRecord<GitBranch> {
  static constexpr std::string_view name = "GitBranch";
  static constexpr auto fields = std::make_tuple(
      json_field("name", &GitBranch::name), json_field("current", &GitBranch::current),
      json_field("remote", &GitBranch::remote), json_field("upstream", &GitBranch::upstream));
};

// Output of `for-each-ref --format=%(refname)<TAB>%(HEAD)<TAB>%(upstream:short)`.
std::vector<GitBranch> parse_branch_list(std::string_view output);

std::expected<std::vector<GitBranch>, std::string> list_branches(std::string_view root);
std::expected<std::string, std::string> current_branch_name(std::string_view root);

CommandResult list_branches_command(CommandContext& call);

}  // namespace quarn
