// The whole-process contract: runs one command through the built
// quarn-invoke, as a script or the end-to-end tests would. Command tests use
// the in-process CommandHarness instead; these are for the few tests of what
// the process itself prints and returns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "support/command_outcome.h"

namespace quarn::test {

// Changes to quarn-invoke's environment (nullopt removes a variable).
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct InvokeResult {
  int exit_code = -1;
  std::string out;  // the result JSON, without the final line break
  std::string err;  // the error message, without the final line break
};

InvokeResult run_quarn_invoke(const std::string& command, const std::string& json_args,
                              const EnvChanges& env = {});

// The command's JSON answer, or its error message (log lines before it
// skipped); an abnormal end of quarn-invoke throws.
CommandOutcome invoke_quarn(std::string_view command, const Json& args, const EnvChanges& env = {});

}  // namespace quarn::test
