/*
 * Builds a linear history as one text stream in memory and hands it to a single git process.
 */
#include "support/inspect_fixture.h"

#include <stdexcept>

#include "core/process.h"

namespace quarn::test {

void fast_import(const std::string& dir, const std::string& stream) {
  ProcessSpec spec;
  spec.program = "git";
  spec.args = {"-C", dir, "fast-import", "--quiet"};
  spec.stdin_mode = StdinMode::pipe;
  auto output = run_process(spec, stream);
  if (!output || !output->status.success())
    throw std::runtime_error("git fast-import failed" +
                             (output ? ": " + output->stderr_bytes : std::string()));
}

TestRepo make_long_history(int commits) {
  TestRepo repo = make_repo();
  std::string stream;
  for (int i = 1; i <= commits; ++i) {
    std::string number = std::to_string(i);
    std::string content = "line " + number + "\n";
    stream += "commit refs/heads/main\nmark :" + number + "\ncommitter T <t@example.com> " +
              std::to_string(1600000000 + i) + " +0000\ndata 2\nc\n\n";
    if (i > 1) stream += "from :" + std::to_string(i - 1) + "\n";
    stream += "M 100644 inline f" + std::to_string(i % 50) + ".txt\ndata " +
              std::to_string(content.size()) + "\n" + content + "\n";
  }
  fast_import(repo.path(), stream);
  // fast-import writes objects and refs only; the reset fills the index and work tree.
  run_git_in(repo.path(), {"reset", "-q", "--hard", "main"});
  return repo;
}

}  // namespace quarn::test
