// Cloning a remote repository into a new folder: the checked request runs as
// one git clone without terminal prompts (credentials only for the remote's
// own host), then the sparse checkout, the large-file download and the
// bundle of the new clone.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "git/repository/clone_args.h"
#include "git/repository/open_repository.h"

namespace quarn {

// Non-cone sparse-checkout patterns of a new clone, one per line.
std::expected<void, std::string> configure_sparse_checkout(const std::string& directory,
                                                           const std::vector<std::string>& paths);

std::expected<RepositoryBundle, std::string> clone_repository(const CloneRequest& request);

CommandResult clone_repository_command(CommandContext& call);

}  // namespace quarn
