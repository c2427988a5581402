// Start-up of the program: logger, git-editor mode, telemetry, start-up
// requests, then the desktop shell. Subsystems that are built later plug in
// through StartupSteps; an empty step is skipped.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "git/rebase/editor_mode.h"

namespace quarn {

struct AppState;

struct StartupSteps {
  // Runs before any thread starts (the shell may set environment variables
  // for the libraries it starts).
  std::function<void()> prepare_shell;
  std::function<void()> start_telemetry;
  // Handled, not an editor invocation, or an error message (exit status 1).
  std::function<std::expected<EditorModeOutcome, std::string>(int argc, char** argv)>
      git_editor_mode;
  // Runs the shell until the application exits; returns the exit status.
  std::function<int(AppState& state, int argc, char** argv)> run_shell;
};

// The start-up body; returns the process exit status.
int run_app(int argc, char** argv, const StartupSteps& steps);

}  // namespace quarn
