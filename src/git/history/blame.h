// Blame of one file in its working-tree state: for every line the commit that
// last touched it, folded from git's porcelain output.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"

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

template <>
struct JsonRecord<BlameLine> {
  static constexpr std::string_view name = "BlameLine";
  static constexpr auto fields =
      std::make_tuple(json_field("line_number", &BlameLine::line_number),
                      json_field("content", &BlameLine::content),
                      json_field("commit_hash", &BlameLine::commit_hash),
                      json_field("short_hash", &BlameLine::short_hash),
                      json_field("author_name", &BlameLine::author_name),
                      json_field("author_email", &BlameLine::author_email),
                      json_field("author_time", &BlameLine::author_time),
                      json_field("summary", &BlameLine::summary),
                      json_field("is_uncommitted", &BlameLine::is_uncommitted));
};

struct FileBlame {
  std::string path;
  std::vector<BlameLine> lines;
};

template <>
struct JsonRecord<FileBlame> {
  static constexpr std::string_view name = "FileBlame";
  static constexpr auto fields =
      std::make_tuple(json_field("path", &FileBlame::path), json_field("lines", &FileBlame::lines));
};

std::vector<std::string> blame_arguments(const std::string& file);
// Folds porcelain blame output into one record per content line. Lines it
// does not know are ignored; it never fails.
std::vector<BlameLine> parse_blame_porcelain(std::string_view output);

std::expected<FileBlame, std::string> get_file_blame(const std::string& path,
                                                     const std::string& file);
CommandResult get_file_blame_command(CommandContext& call);

}  // namespace quarn
