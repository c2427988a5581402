// Fetch, pull and push: each resolves the repository, runs one git command
// against a remote through the network runner (a push refused for a
// too-large large-file upload is tried once more over HTTP/1.1) and answers
// the refreshed status. A pull that stops on conflicts it created answers
// the status listing them; any other failure answers the message.
//
// Every remote and branch name reaches git after "--end-of-options", and a
// name starting with "-" is refused before git runs: `git pull` hands its
// remote and branch on to `git fetch` without a separator, so for a pull the
// refusal is the only protection.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"

namespace quarn {

// "push" when the current branch has an upstream, else "push",
// "--set-upstream", "--end-of-options", remote, branch (the named remote, or
// the default one).
std::expected<std::vector<std::string>, std::string> build_push_arguments(
    const std::string& root, const std::optional<std::string>& remote);
// "origin" when it exists, else the first configured remote.
std::expected<std::string, std::string> default_push_remote(const std::string& root);
// "pull" with the strategy's options, then, for a named remote,
// "--end-of-options", remote and branch (the current one when none given).
std::expected<std::vector<std::string>, std::string> build_pull_arguments(
    const std::string& root, std::string_view strategy, const std::optional<std::string>& remote,
    const std::optional<std::string>& branch, bool allow_unrelated_histories);
// The options of a forced push: the lease, and the check that the leased
// remote commit is part of the branch's own history, so a lease renewed by a
// background fetch cannot overwrite commits the user has never seen.
std::vector<std::string> with_force_arguments(std::vector<std::string> push_arguments);

// Whether a failure says the server refused a large-file upload with HTTP 413.
bool is_lfs_http_413_error(std::string_view message);
// "-c", "http.version=HTTP/1.1", then the arguments.
std::vector<std::string> with_http11_arguments(const std::vector<std::string>& args);

CommandResult fetch_command(CommandContext& call);
CommandResult pull_command(CommandContext& call);
CommandResult push_command(CommandContext& call);

}  // namespace quarn
