// Calls commands through the program's dispatcher in the test process, with
// a headless shell and its own managed state, and waits for the answer.
// Also runs the built quarn-invoke as a separate process, for checks of the
// exact texts a command answers from the command line.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "core/dispatcher.h"
#include "core/json.h"

namespace quarn::test {

class CommandHarness {
 public:
  CommandHarness();
  ~CommandHarness();
  CommandHarness(const CommandHarness&) = delete;
  CommandHarness& operator=(const CommandHarness&) = delete;

  // The answer: JSON text, or the error message. A name that is not in the
  // table answers "Command {} not found", as the shell would.
  Answer call(const std::string& command, Json args = Json::object());
  AppState& state();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

struct InvokeResult {
  int exit_code = -1;
  std::string stdout_text;
  std::string stderr_text;
};

// quarn-invoke COMMAND ARGS with the test environment plus `env` changes
// (nullopt removes a variable).
InvokeResult run_quarn_invoke(
    const std::string& command, const std::string& json_args,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& env = {});

}  // namespace quarn::test
