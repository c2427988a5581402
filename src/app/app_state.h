// The managed state objects: created once at start-up, shared by every
// command that names them, each behind its own lock.
#pragma once

#include "desktop/startup.h"
#include "git/runner/cancellation.h"
#include "integrations/base_url.h"

namespace quarn {

struct AppState {
  StartupRepository startup_repository;
  StartupClone startup_clone;
  SearchCancellationState search_cancellation;
  // Read only after start-up; the public hosts unless a test entry point
  // put a loopback stand-in in their place.
  GitHubEndpoints github_endpoints;
};

}  // namespace quarn
