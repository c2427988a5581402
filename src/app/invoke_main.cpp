// quarn-invoke COMMAND [JSON-ARGS]: runs one command through the program's
// dispatcher without a desktop, for tests, benchmarks and scripts. Prints the
// result JSON on stdout (exit 0) or the error message on stderr (exit 1);
// events go to stderr as one JSON line each.
//
// quarn-invoke --stdin: one call per input line ("COMMAND JSON-ARGS"), all
// with the same state, so calls that depend on each other (a terminal opened,
// written to, closed) can be checked. Each answer is one line on stdout,
// {"command":...,"result":...} or {"command":...,"error":...}, in the order
// the calls finish. At the end of input it waits for the running calls,
// closes every terminal and exits 0.
//
// Telemetry starts as in the program (endpoints from QUARN_OTLP_*_ENDPOINT);
// QUARN_INVOKE_METRICS_INTERVAL_MS shortens the sampler's interval for
// tests. Before it exits, quarn-invoke gives the export thread a few seconds
// to post what the calls queued.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <mutex>
#include <string>

#include "app/app_state.h"
#include "app/command_table.h"
#include "core/dispatcher.h"
#include "core/json_read.h"
#include "core/logger.h"
#include "core/shell_handle.h"
#include "core/signal_cleanup.h"
#include "core/worker_pool.h"
#include "git/rebase/editor_mode.h"
#include "http/service_address.h"
#include "integrations/base_url.h"
#include "telemetry/telemetry.h"
#include "terminal/terminal.h"

namespace {

class HeadlessShell final : public quarn::ShellHandle {
 public:
  std::optional<std::string> desktop_unavailable() const override {
    return "This command needs the desktop window; quarn-invoke runs without one.";
  }
  bool has_window(std::string_view) override { return false; }
  std::expected<void, std::string> window_request(std::string_view,
                                                  quarn::WindowOperation) override {
    return std::unexpected(*desktop_unavailable());
  }
  std::expected<void, std::string> set_badge_count(std::optional<std::uint64_t>) override {
    return std::unexpected(*desktop_unavailable());
  }
  void emit_event(std::string_view name, const quarn::Json& payload) override {
    std::string line = quarn::write_json(quarn::Json{{"event", name}, {"payload", payload}}) + "\n";
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stderr);
  }

 private:
  std::mutex mutex_;
};

// Tests point the AI services at their stand-ins through the environment;
// only this tool reads it, never the program.
bool read_ai_stand_ins(quarn::AiEndpoints& endpoints) {
  const std::pair<const char*, std::string*> variables[] = {
      {"QUARN_INVOKE_OPENAI_URL", &endpoints.openai_origin},
      {"QUARN_INVOKE_ANTHROPIC_URL", &endpoints.anthropic_origin}};
  for (const auto& [name, origin] : variables) {
    const char* value = std::getenv(name);
    if (value == nullptr) continue;
    auto url = quarn::loopback_stand_in_origin(value);
    if (!url) {
      std::fprintf(stderr, "%s %s\n", name, url.error().c_str());
      return false;
    }
    *origin = *url;
  }
  return true;
}

// Tests reach a GitHub stand-in through this, and only through this: it must
// be a loopback address, so no setting can send a token elsewhere.
bool read_stand_in_endpoints(quarn::AppState& state) {
  if (const char* github = std::getenv("QUARN_INVOKE_GITHUB_URL")) {
    auto endpoints = quarn::loopback_github_endpoints(github);
    if (!endpoints) {
      std::fprintf(stderr, "QUARN_INVOKE_GITHUB_URL %s\n", endpoints.error().c_str());
      return false;
    }
    state.github_endpoints = std::move(*endpoints);
  }
  return read_ai_stand_ins(state.ai_services.endpoints);
}

std::chrono::milliseconds metrics_interval() {
  const char* value = std::getenv("QUARN_INVOKE_METRICS_INTERVAL_MS");
  if (value == nullptr) return std::chrono::seconds(30);
  char* end = nullptr;
  long long millis = std::strtoll(value, &end, 10);
  if (end == value || *end != '\0' || millis <= 0) return std::chrono::seconds(30);
  return std::chrono::milliseconds(millis);
}

// Records queued by the calls are posted before the process ends; a
// collector that stalls is given up on.
void let_telemetry_export() {
  if (const auto* sender = quarn::process_telemetry().sender())
    sender->wait_until_drained(std::chrono::seconds(12));
}

void print_line(std::mutex& mutex, const std::string& line) {
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

std::string answer_line(std::string_view command, const quarn::Answer& answer) {
  std::string line = "{\"command\":" + quarn::write_json(quarn::Json(command));
  if (answer) {
    line += ",\"result\":" + *answer;
  } else {
    line += ",\"error\":" + quarn::write_json(quarn::Json(answer.error()));
  }
  return line + "}\n";
}

int run_stdin_calls() {
  HeadlessShell shell;
  quarn::AppState state;
  if (!read_stand_in_endpoints(state)) return 2;
  quarn::WorkerPool pool;
  quarn::Dispatcher dispatcher(state, shell, pool, quarn::command_table());
  std::mutex output;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    std::size_t space = line.find(' ');
    std::string command = line.substr(0, space);
    quarn::Json args = quarn::Json::object();
    if (space != std::string::npos) {
      auto parsed = quarn::parse_json_text(std::string_view(line).substr(space + 1));
      if (!parsed) {
        print_line(output,
                   answer_line(command, std::unexpected("The arguments are not valid JSON: " +
                                                        parsed.error())));
        continue;
      }
      args = std::move(*parsed);
    }
    quarn::Call call{command, std::move(args), false, [&output, command](quarn::Answer result) {
                       print_line(output, answer_line(command, result));
                     }};
    if (!dispatcher.handle_ipc_invoke(std::move(call)))
      print_line(output,
                 answer_line(command, std::unexpected(quarn::command_not_found_message(command))));
  }
  pool.wait_idle();
  quarn::close_all_terminals(state.terminals);
  let_telemetry_export();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  quarn::install_signal_cleanup();
  quarn::install_console_logger();
  // The interactive rebase copies the running executable as git's editors,
  // so this program, too, must serve git when started as such a copy.
  if (auto editor = quarn::run_git_editor_mode(argc, argv); !editor) {
    std::cerr << editor.error() << '\n';
    return 1;
  } else if (*editor == quarn::EditorModeOutcome::handled) {
    return 0;
  }
  quarn::start_telemetry(metrics_interval());
  if (argc == 2 && std::string_view(argv[1]) == "--stdin") return run_stdin_calls();
  if (argc < 2 || argc > 3) {
    std::fputs("usage: quarn-invoke COMMAND [JSON-ARGS]\n       quarn-invoke --stdin\n", stderr);
    return 2;
  }
  quarn::Json args = quarn::Json::object();
  if (argc == 3) {
    auto parsed = quarn::parse_json_text(argv[2]);
    if (!parsed) {
      std::fprintf(stderr, "The arguments are not valid JSON: %s\n", parsed.error().c_str());
      return 2;
    }
    args = std::move(*parsed);
  }

  // The shell outlives the state: terminal readers send events until the
  // state's end has stopped them.
  HeadlessShell shell;
  quarn::AppState state;
  if (!read_stand_in_endpoints(state)) return 2;
  quarn::WorkerPool pool;
  quarn::Dispatcher dispatcher(state, shell, pool, quarn::command_table());
  std::promise<quarn::Answer> answered;
  auto answer = answered.get_future();
  quarn::Call call{argv[1], std::move(args), false,
                   [&answered](quarn::Answer result) { answered.set_value(std::move(result)); }};
  if (!dispatcher.handle_ipc_invoke(std::move(call))) {
    std::cerr << quarn::command_not_found_message(argv[1]) << '\n';
    return 1;
  }
  quarn::Answer result = answer.get();
  pool.wait_idle();
  let_telemetry_export();
  if (!result) {
    std::cerr << result.error() << '\n';
    return 1;
  }
  std::cout << *result << '\n';
  return 0;
}
