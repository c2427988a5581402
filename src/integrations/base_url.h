// The addresses users type for their hosting services, checked and turned
// into request addresses before any request is built from them.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "http/url.h"

namespace quarn {

// Where GitHub is reached. The program holds the public addresses; only a
// test entry point may put a loopback stand-in in their place, never an
// account's settings.
struct GitHubEndpoints {
  std::string web_origin = "https://github.com";
  std::string rest_root = "https://api.github.com";
  std::string graphql_url = "https://api.github.com/graphql";
};

// The endpoints of a stand-in at `origin`, by loopback_stand_in_origin's
// rule.
std::expected<GitHubEndpoints, std::string> loopback_github_endpoints(std::string_view origin);

inline constexpr std::string_view invalid_integration_url = "Invalid integration URL.";

// Any of GitHub's public web or API addresses gives the REST root.
std::expected<std::string, std::string> resolve_github_api_base(
    std::string_view address, const GitHubEndpoints& endpoints = {});
std::expected<std::string, std::string> integration_url_with_segments(
    std::string_view address, const std::vector<std::string>& segments);
// A root with its path opened for segments (a trailing "/" removed), or the
// parser's own message, or `cannot_take_segments`.
std::expected<Url, std::string> segment_root(std::string_view root,
                                             std::string_view cannot_take_segments);
// "owner/name" from the tail of a repository address; empty when there is
// no "/" to split at.
std::string full_name_from_repository_url(std::string_view address);

}  // namespace quarn
