/*
 * Starts the program with the command and its JSON arguments, then sorts the result by exit code:
 * 0 is an answer, 1 an error message, and a failed start or other end throws.
 */
#include "support/invoke.h"

#include <stdexcept>

#include "core/process.h"

namespace quarn::test {

std::expected<Json, std::string> invoke_quarn(
    std::string_view command, const Json& args,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& env) {
  ProcessSpec spec;
  spec.env = env;
  spec.program = QUARN_INVOKE_PATH;
  spec.arg(std::string(command)).arg(write_json(args));
  auto output = run_process(spec);
  if (!output) throw std::runtime_error("could not run " + spec.program);
  if (output->status.code == 0) return Json::parse(output->stdout_bytes);
  if (output->status.code != 1) {
    throw std::runtime_error("quarn-invoke ended abnormally: " + output->stderr_bytes);
  }
  // The message follows any log lines ("[LEVEL] [target] ...") and ends
  // with one line feed of quarn-invoke's own.
  std::string_view text = output->stderr_bytes;
  // Drops whole leading log lines: "[INFO] [x] a\nbad path\n" leaves "bad path\n". A log line
  // without a line feed leaves nothing.
  while (text.starts_with("[INFO] [") || text.starts_with("[WARN] [") ||
         text.starts_with("[ERROR] [")) {
    std::size_t newline = text.find('\n');
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
  }
  if (text.ends_with('\n')) text.remove_suffix(1);
  return std::unexpected(std::string(text));
}

}  // namespace quarn::test
