// The configured remotes: the list with each remote's fetch and push URL,
// and adding, re-pointing and removing a remote. URLs leave this module with
// any password in them masked; the user name stays, so the user still sees
// which account a remote uses.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"

namespace quarn {

struct GitRemote {
  std::string name;
  std::string fetch_url;
  std::string push_url;
  bool operator==(const GitRemote&) const = default;
};

template <>
struct JsonRecord<GitRemote> {
  static constexpr std::string_view name = "GitRemote";
  static constexpr auto fields = std::make_tuple(json_field("name", &GitRemote::name),
                                                 json_field("fetch_url", &GitRemote::fetch_url),
                                                 json_field("push_url", &GitRemote::push_url));
};

// Output of `remote -v`: "<name>\t<url> (fetch)" and "<name>\t<url> (push)"
// lines, or "<name>\t" for a remote without a URL (git then uses the name
// itself). One record per remote in git's order; the first push URL wins.
std::vector<GitRemote> parse_remote_list(std::string_view output);

// "scheme://user:secret@host/..." becomes "scheme://user:***@host/...", and
// an access token standing alone as the user part of a web address
// ("https://ghp_...@host/...") becomes "https://***@host/...".
std::string mask_url_password(std::string_view url);

// The remotes of the repository holding `path`, URLs masked.
std::expected<std::vector<GitRemote>, std::string> list_remotes(std::string_view path);

CommandResult list_remotes_command(CommandContext& call);
CommandResult add_remote_command(CommandContext& call);
CommandResult update_remote_command(CommandContext& call);
CommandResult remove_remote_command(CommandContext& call);
CommandResult get_remote_url_command(CommandContext& call);

}  // namespace quarn
