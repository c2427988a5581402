// Runs one command through the built quarn-invoke, as the interface would
// call it: the command's JSON answer, or its error message.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "main/json.h"

namespace quarn::test {

std::expected<Json, std::string> invoke_quarn(std::string_view command, const Json& args);

}  // namespace quarn::test
