// What a command answers to a test, whichever way the test called it (in
// process through CommandHarness, or through the built quarn-invoke): its
// JSON result, or its error message.
#pragma once

#include <expected>
#include <string>

#include "core/json.h"

namespace quarn::test {

using CommandOutcome = std::expected<Json, std::string>;

}  // namespace quarn::test
