/*
 * Runs git in a given path and returns its output and status, leaving the verdict to the caller.
 * git_show_bytes is one such caller: it passes on the error of run_tool_git but turns an
 * unsuccessful run into an empty string.
 */
#include "external_tools/tool_git.h"

namespace quarn {

std::expected<GitProcessOutput, std::string> run_tool_git(std::string_view path,
                                                          const std::vector<std::string>& args) {
  ProcessSpec spec = git_command_in(path, args);
  auto output = run_process(spec);
  if (!output)
    return std::unexpected("Could not start Git: " + output.error().failure.error.text());
  return GitProcessOutput{std::move(output->stdout_bytes), std::move(output->stderr_bytes),
                          output->status};
}

std::expected<std::string, std::string> git_show_bytes(const std::string& root,
                                                       std::string_view object_name) {
  // The bytes as stored: no text conversion, no colours, no pager.
  auto output = run_tool_git(root, git_args(plain_output_config, "show", "--no-textconv",
                                            "--end-of-options", std::string(object_name)));
  if (!output) return std::unexpected(std::move(output.error()));
  // A blob that is itself empty gives the same result, so the caller cannot tell the two apart.
  if (!output->success()) return std::string();
  return std::move(output->stdout_bytes);
}

}  // namespace quarn
