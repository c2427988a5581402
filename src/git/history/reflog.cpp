#include "git/history/reflog.h"

#include <algorithm>
#include <array>

#include "core/text.h"
#include "git/repository/repo.h"
#include "git/runner/object_name.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

constexpr std::string_view reflog_format = "--format=%H%x00%h%x00%aI%x00%gD%x00%an%x00%gs";
constexpr std::size_t reflog_field_count = 6;
constexpr std::uint32_t default_limit = 250;
constexpr std::uint32_t max_limit = 1000;
constexpr std::string_view unexpected_record_message = "Git returned an unexpected reflog record.";

// The fixed-shape fields may carry stray line breaks or blanks around them.
std::string_view trim_record_blanks(std::string_view text) {
  std::size_t start = text.find_first_not_of("\r\n ");
  if (start == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of("\r\n ");
  return text.substr(start, end - start + 1);
}

}  // namespace

// No "--date" option: with one, git writes the selector as "HEAD@{<date>}",
// which two moves in the same second share, in place of "HEAD@{<n>}". The
// date field ("%aI") is strict ISO on its own.
std::vector<std::string> reflog_arguments(std::uint32_t count) {
  return git_args(without_fsmonitor, plain_output_config, "reflog", "show", plain_output_options,
                  "-z", reflog_format, "-n", std::to_string(count));
}

std::expected<std::vector<ReflogEntry>, std::string> parse_reflog(std::string_view output) {
  std::vector<ReflogEntry> entries;
  std::size_t at = 0;
  while (output.find_first_not_of(std::string_view("\0\r\n ", 4), at) != std::string_view::npos) {
    // "--format" terminates each entry, so with "-z" its last field ends in NUL too.
    std::array<std::string_view, reflog_field_count> fields{};
    for (std::string_view& field : fields) {
      if (at >= output.size()) return std::unexpected(std::string(unexpected_record_message));
      std::size_t end = std::min(output.find('\0', at), output.size());
      field = output.substr(at, end - at);
      at = end + 1;
    }
    std::string_view hash = trim_record_blanks(fields[0]);
    if (!is_object_name(hash)) return std::unexpected(std::string(unexpected_record_message));
    ReflogEntry entry;
    entry.hash = std::string(hash);
    entry.short_hash = to_valid_utf8(trim_record_blanks(fields[1]));
    entry.date = to_valid_utf8(trim_record_blanks(fields[2]));
    entry.selector = to_valid_utf8(fields[3]);
    entry.author_name = to_valid_utf8(fields[4]);
    entry.action = to_valid_utf8(fields[5]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::expected<std::vector<ReflogEntry>, std::string> list_reflog(
    const std::string& path, std::optional<std::uint32_t> limit) {
  auto root = resolve_repo_root(path);
  if (!root) return std::unexpected(std::move(root.error()));
  std::uint32_t count = limit ? std::clamp<std::uint32_t>(*limit, 1, max_limit) : default_limit;
  auto output = run_git(*root, reflog_arguments(count));
  if (!output) return std::unexpected(std::move(output.error()));
  return parse_reflog(*output);
}

CommandResult list_reflog_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto limit, read_arg<std::optional<std::uint32_t>>(call, "limit"));
  QUARN_TRY(auto entries, list_reflog(path, limit));
  return Json(entries);
}

}  // namespace quarn
