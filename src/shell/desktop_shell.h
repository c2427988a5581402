// The desktop shell: runs the program's windows on GTK 3 with WebKitGTK
// views, serves the embedded interface, carries page calls to the command
// dispatcher and events back to the pages.
#pragma once

namespace quarn {

struct AppState;

// Runs until the last window has closed; returns the exit status.
int run_desktop_shell(AppState& state, int argc, char** argv);

}  // namespace quarn
