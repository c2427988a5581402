#include "support/command_harness.h"

#include <future>
#include <stdexcept>

#include "app/command_table.h"
#include "core/process.h"
#include "core/worker_pool.h"
#include "support/fake_shell.h"

namespace quarn::test {

struct CommandHarness::Parts {
  AppState state;
  quarn::testing::FakeShell shell;
  WorkerPool pool;
  Dispatcher dispatcher{state, shell, pool, command_table()};
};

CommandHarness::CommandHarness() : parts_(std::make_unique<Parts>()) {}
CommandHarness::~CommandHarness() = default;

AppState& CommandHarness::state() { return parts_->state; }

Answer CommandHarness::call(const std::string& command, Json args) {
  auto answered = std::make_shared<std::promise<Answer>>();
  auto answer = answered->get_future();
  Call call{command, std::move(args), false,
            [answered](Answer result) { answered->set_value(std::move(result)); }};
  if (!parts_->dispatcher.handle_ipc_invoke(std::move(call))) {
    return std::unexpected(command_not_found_message(command));
  }
  return answer.get();
}

InvokeResult run_quarn_invoke(
    const std::string& command, const std::string& json_args,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& env) {
  ProcessSpec spec;
  spec.program = QUARN_INVOKE_PATH;
  spec.arg(command).arg(json_args);
  spec.env = env;
  auto output = run_process(spec);
  if (!output) throw std::runtime_error("could not run quarn-invoke");
  return InvokeResult{output->status.code.value_or(-1), std::move(output->stdout_bytes),
                      std::move(output->stderr_bytes)};
}

}  // namespace quarn::test
