/*
 * Runs commands through a real dispatcher against a fake shell. A call hands the dispatcher a
 * callback that fulfils a promise, then blocks on the matching future, which turns the
 * callback-style answer into a return value.
 */
#include "support/command_harness.h"

#include <future>
#include <stdexcept>

#include "app/command_table.h"
#include "core/process.h"
#include "core/worker_pool.h"
#include "support/fake_shell.h"

namespace quarn::test {

struct CommandHarness::Parts {
  // The shell outlives the state: terminal readers send events until the
  // state's end has stopped them.
  FakeShell shell;
  AppState state;
  WorkerPool pool;
  // Declared last: it is built from the members above and destroyed before them.
  Dispatcher dispatcher{state, shell, pool, command_table()};
};

CommandHarness::CommandHarness() : parts_(std::make_unique<Parts>()) {}
CommandHarness::~CommandHarness() = default;

AppState& CommandHarness::state() { return parts_->state; }
FakeShell& CommandHarness::shell() { return parts_->shell; }

Answer CommandHarness::call(const std::string& command, Json args) {
  // Shared, so the promise lives as long as the callback does.
  auto answered = std::make_shared<std::promise<Answer>>();
  auto answer = answered->get_future();
  Call call{command, std::move(args), false,
            [answered](Answer result) { answered->set_value(std::move(result)); }};
  // After a refusal the code returns at once, since waiting on the future could block forever.
  if (!parts_->dispatcher.handle_ipc_invoke(std::move(call))) {
    return std::unexpected(command_not_found_message(command));
  }
  return answer.get();
}

CommandOutcome CommandHarness::invoke(const std::string& command, Json args) {
  Answer answer = call(command, std::move(args));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return Json::parse(*answer);
}

CommandOutcome invoke_command(std::string_view command, const Json& args) {
  CommandHarness harness;
  return harness.invoke(std::string(command), args);
}

}  // namespace quarn::test
