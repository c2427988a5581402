#include "support/quarn_invoke.h"

#include <stdexcept>

#include "core/process.h"

namespace quarn::test {
namespace {

std::string without_final_line_break(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

InvokeResult invoke_command(const std::string& command, const std::string& json_args) {
  ProcessSpec spec;
  spec.program = QUARN_INVOKE_PATH;
  spec.args = {command, json_args};
  auto run = run_process(spec);
  if (!run) throw std::runtime_error("could not run quarn-invoke " + command);
  InvokeResult result;
  result.exit_code = run->status.code.value_or(-1);
  result.out = without_final_line_break(std::move(run->stdout_bytes));
  result.err = without_final_line_break(std::move(run->stderr_bytes));
  return result;
}

}  // namespace quarn::test
