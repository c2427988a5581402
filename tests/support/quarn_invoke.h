// Runs one command through the built quarn-invoke, as the interface would
// call it, and answers what it printed.
#pragma once

#include <string>

namespace quarn::test {

struct InvokeResult {
  int exit_code = -1;
  std::string out;  // the result JSON, without the final line break
  std::string err;  // the error message, without the final line break
};

InvokeResult invoke_command(const std::string& command, const std::string& json_args);

}  // namespace quarn::test
