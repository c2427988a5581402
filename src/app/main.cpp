// The program's entry.
#include "app/app.h"
#include "app/app_state.h"
#include "app/command_table.h"
#include "git/rebase/editor_mode.h"
#include "shell/desktop_shell.h"
#include "telemetry/telemetry.h"

int main(int argc, char** argv) {
  quarn::StartupSteps steps;
  steps.git_editor_mode = quarn::run_git_editor_mode;
  steps.prepare_shell = [] { quarn::prepare_shell_rendering(); };
  steps.start_telemetry = [] { quarn::start_telemetry(); };
  // The lambda captures nothing: state arrives as a parameter when run_shell is called, so
  // startup_repository and startup_clone are read at that moment, not while steps is being filled
  // in here.
  steps.run_shell = [](quarn::AppState& state, int shell_argc, char** shell_argv) {
    return quarn::run_desktop_shell(
        {state, quarn::command_table(), state.startup_repository, state.startup_clone}, shell_argc,
        shell_argv);
  };
  return quarn::run_app(argc, argv, steps);
}
