// Handing a repository's folder, or the folder that holds one of its files,
// to the desktop's file manager through xdg-open, without waiting for it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/command.h"

namespace quarn {

std::expected<void, std::string> open_repository_folder(std::string_view path);
std::expected<void, std::string> reveal_repository_file(std::string_view path,
                                                        std::string_view file);

CommandResult open_repo_in_explorer_command(CommandContext& call);
CommandResult open_repository_file_command(CommandContext& call);

}  // namespace quarn
