// The git runs of the tool hand-off: plain runs in a path, without
// credentials, judged by the caller.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "git/runner/runner.h"

namespace quarn {

// git -C path args...; the only error is "Could not start Git: {}".
std::expected<GitProcessOutput, std::string> run_tool_git(std::string_view path,
                                                          const std::vector<std::string>& args);

// What git prints for "show" of an object name such as
// "HEAD:{file}" or ":2:{file}", unchanged; empty when git refuses it (a
// file new since the last commit, a missing conflict stage).
std::expected<std::string, std::string> git_show_bytes(const std::string& root,
                                                       std::string_view object_name);

}  // namespace quarn
