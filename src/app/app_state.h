// The managed state objects: created once at start-up, shared by every
// command that names them, each behind its own lock.
#pragma once

#include "ai/ai_client.h"
#include "desktop/startup.h"
#include "git/runner/cancellation.h"
#include "integrations/base_url.h"
#include "terminal/terminal.h"

namespace quarn {

struct AppState {
  StartupRepository startup_repository;
  StartupClone startup_clone;
  SearchCancellationState search_cancellation;
  // Read only after start-up; the public hosts unless a test entry point
  // put a loopback stand-in in their place.
  GitHubEndpoints github_endpoints;
  // Where the AI commands send their requests, and how; the endpoints are
  // replaced only as the GitHub ones are.
  AiServices ai_services{AiEndpoints{}, http_ai_transport()};
  // Last, so it ends first: its end kills the shells and stops their readers.
  TerminalState terminals;
};

}  // namespace quarn
