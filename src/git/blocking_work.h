// The body of a task command runs on a worker thread. When that work ends
// abnormally (an exception escapes it) the command answers its own context
// around the description of the failure instead of the dispatcher's generic
// text.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "main/command.h"

namespace quarn {

template <typename Work>
CommandResult run_blocking_work(std::string_view context, Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (const std::exception& error) {
    return std::unexpected(std::string(context) + std::string(": ") +
                           "worker failed: " + error.what());
  } catch (...) {
    return std::unexpected(std::string(context) + std::string(": ") + "worker failed");
  }
}

}  // namespace quarn
