// The desktop shell: runs the program's windows on GTK 3 with WebKitGTK
// views, serves the embedded interface, carries page calls to the command
// dispatcher and events back to the pages.
#pragma once

#include <span>

#include "core/dispatcher.h"
#include "desktop/startup.h"

namespace quarn {

// What the application hands the shell: its state (passed on to the
// commands unopened), its command table and the pending start-up requests
// that a later start of the program fills in.
struct ShellStart {
  AppState& state;
  std::span<const CommandEntry> commands;
  StartupRepository& startup_repository;
  StartupClone& startup_clone;
};

// Settles how the shell will draw (see rendering_mode.cpp). Call it before
// any thread starts: it may set environment variables for GTK and the EGL
// dispatcher, and the shell takes them back once its windows' pages have
// started loading.
void prepare_shell_rendering();

// Runs until the last window has closed; returns the exit status.
int run_desktop_shell(const ShellStart& start, int argc, char** argv);

}  // namespace quarn
