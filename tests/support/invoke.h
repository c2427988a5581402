// Runs one command through the built quarn-invoke, as the interface would
// call it: the command's JSON answer, or its error message.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace quarn::test {

// `env` changes the environment of quarn-invoke (nullopt removes a variable).
std::expected<Json, std::string> invoke_quarn(
    std::string_view command, const Json& args,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& env = {});

}  // namespace quarn::test
