/*
 * Runs the program once and keeps its exit code and both output texts; a second function builds on
 * that to turn exit code 0 into parsed JSON and 1 into an error message.
 */
#include "support/quarn_invoke.h"

#include <stdexcept>

#include "core/process.h"

namespace quarn::test {
namespace {

// Removes one line feed at most, so line breaks that belong to the text itself stay.
std::string without_final_line_break(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

InvokeResult run_quarn_invoke(const std::string& command, const std::string& json_args,
                              const EnvChanges& env) {
  ProcessSpec spec;
  spec.program = QUARN_INVOKE_PATH;
  spec.arg(command).arg(json_args);
  spec.env = env;
  auto run = run_process(spec);
  if (!run) throw std::runtime_error("could not run quarn-invoke " + command);
  // A process that ended without an exit code is given -1, which invoke_quarn then reports by
  // throwing.
  return InvokeResult{run->status.code.value_or(-1),
                      without_final_line_break(std::move(run->stdout_bytes)),
                      without_final_line_break(std::move(run->stderr_bytes))};
}

CommandOutcome invoke_quarn(std::string_view command, const Json& args, const EnvChanges& env) {
  InvokeResult result = run_quarn_invoke(std::string(command), write_json(args), env);
  if (result.exit_code == 0) return Json::parse(result.out);
  if (result.exit_code != 1) {
    throw std::runtime_error("quarn-invoke ended abnormally: " + result.err);
  }
  // The message follows any log lines ("[LEVEL] [target] ...").
  std::string_view text = result.err;
  // Only leading log lines go; once a line without such a prefix is reached, the rest is kept
  // whole, even if it has several lines.
  while (text.starts_with("[INFO] [") || text.starts_with("[WARN] [") ||
         text.starts_with("[ERROR] [")) {
    std::size_t newline = text.find('\n');
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
  }
  return std::unexpected(std::string(text));
}

}  // namespace quarn::test
