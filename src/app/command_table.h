// The program's commands, fixed at build time.
#pragma once

#include <span>

#include "core/dispatcher.h"

namespace quarn {

std::span<const CommandEntry> command_table();

}  // namespace quarn
