#include "app/app.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <expected>
#include <memory>

#include "app/app_state.h"
#include "core/logger.h"
#include "core/signal_cleanup.h"
#include "desktop/startup.h"

namespace quarn {

int run_app(int argc, char** argv, const StartupSteps& steps) {
  // Blocks of 256 KiB and more come from the system and go back to it when
  // freed. By default the allocator raises that line to the largest block
  // freed so far, after which the long replies and git outputs of an
  // opening are carved from the worker threads' arenas, and what they leave
  // scattered there stays resident even after a trim: about 4 MiB once a
  // repository of 10,000 files is shown.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  // A write into a pipe whose reader has gone must come back as an error the
  // writer reports, not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  // A terminating signal still removes private temporary files and ends
  // git's children.
  install_signal_cleanup();

  if (install_console_logger()) log_info("quarn", "console logging initialised");

  // Git waits for an editor process on every reword: it edits one file and
  // exits before telemetry starts its threads.
  if (steps.git_editor_mode) {
    auto outcome = steps.git_editor_mode(argc, argv);
    if (!outcome) {
      std::string line = outcome.error() + "\n";
      (void)::write(STDERR_FILENO, line.data(), line.size());
      return 1;
    }
    if (*outcome == EditorModeOutcome::handled) return 0;
  }

  if (steps.prepare_shell) steps.prepare_shell();
  if (steps.start_telemetry) steps.start_telemetry();

  std::vector<std::string> arguments = command_line_arguments(argc, argv);
  std::string cwd = current_directory_or_empty();
  auto state = std::make_unique<AppState>();
  if (auto clone = parse_startup_clone_args(arguments, cwd)) state->startup_clone.replace(*clone);
  if (auto path = parse_startup_repository_args(arguments, cwd))
    state->startup_repository.replace(*path);

  if (!steps.run_shell) {
    std::fputs(
        "error while running wobry application: no desktop shell is built into this program\n",
        stderr);
    return 101;
  }
  return steps.run_shell(*state, argc, argv);
}

}  // namespace quarn
