// Calls commands through the program's dispatcher in the test process, with
// a headless shell and its own managed state, and waits for the answer.
// The default way to test a command; whole-process checks of quarn-invoke
// are in support/quarn_invoke.h.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "core/dispatcher.h"
#include "core/json.h"
#include "support/command_outcome.h"

namespace quarn::test {

class FakeShell;

class CommandHarness {
 public:
  CommandHarness();
  ~CommandHarness();
  CommandHarness(const CommandHarness&) = delete;
  CommandHarness& operator=(const CommandHarness&) = delete;

  // The answer: JSON text, or the error message. A name that is not in the
  // table answers "Command {} not found", as the shell would.
  Answer call(const std::string& command, Json args = Json::object());
  // The same answer with its JSON parsed.
  CommandOutcome invoke(const std::string& command, Json args = Json::object());
  AppState& state();
  FakeShell& shell();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Calls one command on a harness of its own, so each call starts from fresh
// state, as one run of quarn-invoke would.
CommandOutcome invoke_command(std::string_view command, const Json& args);

}  // namespace quarn::test
