// The managed state objects: created once at start-up, shared by every
// command that names them, each behind its own lock.
#pragma once

#include "desktop/startup.h"
#include "git/runner/cancellation.h"
#include "terminal/terminal.h"

namespace quarn {

struct AppState {
  StartupRepository startup_repository;
  StartupClone startup_clone;
  SearchCancellationState search_cancellation;
  // Last, so it ends first: its end kills the shells and stops their readers.
  TerminalState terminals;
};

}  // namespace quarn
