// A stand-in for an external tool: an executable script in a folder of its
// own that records how it was started (arguments, working folder,
// its process id, and the files its arguments name with their
// modes), then runs the given shell code (an exit code, a signal).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/git_fixture.h"

namespace quarn::test {

struct RecordedFile {
  std::string argument;
  std::string content;
  std::string mode;         // octal, as stat prints it
  std::string folder_mode;  // of the folder holding it
};

struct ToolRun {
  std::vector<std::string> args;
  std::string cwd;
  int pid = -1;
  std::vector<RecordedFile> files;
};

class FakeTool {
 public:
  explicit FakeTool(const std::string& name, const std::string& then = "");
  std::string program() const { return dir_.join(name_); }
  const std::string& directory() const { return dir_.path(); }
  // The recorded run, once the tool has recorded it.
  std::optional<ToolRun> wait_for_run(std::chrono::milliseconds limit = std::chrono::seconds(20));
  std::optional<ToolRun> recorded_run();
  // Descriptors above 2 of a running tool other than its script, "N:target".
  std::vector<std::string> inherited_descriptors(int pid) const;

 private:
  TempDir dir_;
  TempDir record_;
  std::string name_;
};

}  // namespace quarn::test
