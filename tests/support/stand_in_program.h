// A stand-in for a program the code under test starts (git, secret-tool,
// ssh, an editor or external tool): an executable shell script of the given
// name in a folder of its own. It can put that folder first on this test
// process's PATH while it lives, so children find it instead of the real
// program, and it can record how it was started (arguments, working folder,
// its process id, and the files its arguments name with their modes) before
// its own script runs.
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

struct StandInOptions {
  bool first_on_path = false;
  bool record = false;
  // The script's mode: 0644 for a program that is found but cannot run.
  unsigned mode = 0755;
};

class StandInProgram {
 public:
  // `script` is the shell code after "#!/bin/sh".
  StandInProgram(const std::string& name, const std::string& script, StandInOptions options = {});
  std::string program() const { return dir_.join(name_); }
  const std::string& directory() const { return dir_.path(); }
  // This folder, then the test process's PATH.
  std::string path_with_it_first() const;
  // The recorded run, once the program has recorded it.
  std::optional<ToolRun> wait_for_run(std::chrono::milliseconds limit = std::chrono::seconds(20));
  std::optional<ToolRun> recorded_run();
  // Descriptors above 2 of a running program other than its script, "N:target".
  std::vector<std::string> inherited_descriptors(int pid) const;

 private:
  TempDir dir_;
  TempDir record_;
  std::string name_;
  ScopedEnv path_;
};

}  // namespace quarn::test
