// Blame of one file in its working-tree state: for every line the commit that
// last touched it, folded from git's porcelain output.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/json.h"

namespace quarn {

struct BlameLine {
  std::uint32_t line_number = 0;
  std::string content;
  std::string commit_hash;
  std::string short_hash;
  std::string author_name;
  std::string author_email;
  std::int64_t author_time = 0;
  std::string summary;
  bool is_uncommitted = false;
};

struct FileBlame {
  std::string path;
  std::vector<BlameLine> lines;
};

void to_json(Json& json, const BlameLine& line);
void to_json(Json& json, const FileBlame& blame);

std::vector<std::string> blame_arguments(const std::string& file);
// Folds porcelain blame output into one record per content line. Lines it
// does not know are ignored; it never fails.
std::vector<BlameLine> parse_blame_porcelain(std::string_view output);

std::expected<FileBlame, std::string> get_file_blame(const std::string& path,
                                                     const std::string& file);
CommandResult get_file_blame_command(CommandContext& call);

}  // namespace quarn
