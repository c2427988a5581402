#include "support/conflict_fixture.h"

#include <stdexcept>

#include "git/process.h"

namespace quarn::test {
namespace {

void commit_side(const std::string& dir, std::string_view file,
                 const std::optional<std::string>& base, const std::optional<std::string>& side,
                 std::string_view message) {
  if (side == base) return;
  if (side) {
    commit_file(dir, file, *side, message);
  } else {
    run_git_in(dir, {"rm", "--quiet", "--", std::string(file)});
    run_git_in(dir, {"commit", "--quiet", "-m", std::string(message)});
  }
}

}  // namespace

TestRepo make_diverged_repo(std::string_view file, const ConflictSides& sides) {
  TestRepo repo = make_repo_with_commit();
  if (sides.base) commit_file(repo.path(), file, *sides.base, "base");
  run_git_in(repo.path(), {"branch", "theirs"});
  commit_side(repo.path(), file, sides.base, sides.ours, "ours");
  run_git_in(repo.path(), {"checkout", "--quiet", "theirs"});
  commit_side(repo.path(), file, sides.base, sides.theirs, "theirs");
  run_git_in(repo.path(), {"checkout", "--quiet", "main"});
  return repo;
}

TestRepo make_merge_conflict(std::string_view file, const ConflictSides& sides) {
  TestRepo repo = make_diverged_repo(file, sides);
  auto [code, output] = try_git_in(repo.path(), {"merge", "--no-edit", "theirs"});
  if (code == 0) throw std::runtime_error("the merge did not stop on conflicts: " + output);
  return repo;
}

std::pair<int, std::string> invoke(std::string_view command, const Json& args) {
  ProcessSpec spec;
  spec.program = QUARN_INVOKE_PATH;
  spec.arg(std::string(command)).arg(write_json(args));
  auto output = run_process(spec);
  if (!output) throw std::runtime_error("could not run quarn-invoke");
  int code = output->status.code.value_or(-1);
  std::string text = code == 0 ? output->stdout_bytes : output->stderr_bytes;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return {code, text};
}

Json invoke_ok(std::string_view command, const Json& args) {
  auto [code, text] = invoke(command, args);
  if (code != 0) throw std::runtime_error(std::string(command) + " failed: " + text);
  return Json::parse(text);
}

}  // namespace quarn::test
