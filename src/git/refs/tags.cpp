/*
 * Turns a single git listing of tag refs into GitTag values. tag_list_args fixes the order of the
 * printed fields and parse_tag_list reads them by index, so the two must change together.
 * list_tags_command resolves the repository root first, because list_tags takes its root as given
 * and passes it straight to git.
 */
#include "git/refs/tags.h"

#include "core/text.h"
#include "core/text_lines.h"
#include "git/changes/status.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

std::vector<std::string> tag_list_args() {
  return {"for-each-ref", "--sort=-creatordate", "refs/tags",
          "--format=%(refname:short)%00%(objectname)%00%(objectname:short)%00%(*objectname)%00%("
          "*objectname:short)%00%(contents:subject)%00%(creatordate:iso-strict)"};
}

}  // namespace

std::vector<GitTag> parse_tag_list(std::string_view output) {
  std::vector<GitTag> tags;
  const std::string text = to_valid_utf8(output);
  for (std::string_view line : split_output_lines(text)) {
    auto fields = split_fields(line, '\0', 7);
    for (auto& field : fields) field = trim(field);
    if (fields[0].empty()) continue;
    GitTag tag;
    tag.name = fields[0];
    // Only a tag object has a peeled target, so an empty field 3 means the ref points straight at
    // its object and fields 1 and 2 hold the hashes to show.
    tag.annotated = !fields[3].empty();
    tag.hash = tag.annotated ? fields[3] : fields[1];
    tag.short_hash = tag.annotated ? fields[4] : fields[2];
    // A lightweight tag shows its commit's subject, which is not a tag message.
    if (tag.annotated && !fields[5].empty()) tag.message = std::string(fields[5]);
    tag.date = fields[6];
    tags.push_back(std::move(tag));
  }
  return tags;
}

std::expected<std::vector<GitTag>, std::string> list_tags(std::string_view root) {
  QUARN_TRY(std::string output, run_git(root, tag_list_args()));
  return parse_tag_list(output);
}

CommandResult list_tags_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  return run_blocking_work("Could not load tags", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(auto tags, list_tags(root));
    return Json(tags);
  });
}

}  // namespace quarn
