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

// The origin of a stand-in at `address` (http on 127.0.0.1, ::1 or
// localhost, without a path), or a message naming what is wrong.
std::expected<std::string, std::string> loopback_stand_in_origin(std::string_view address);
// The endpoints of a stand-in at `origin`, by the same rule.
std::expected<GitHubEndpoints, std::string> loopback_github_endpoints(std::string_view origin);

inline constexpr std::string_view invalid_integration_url = "Invalid integration URL.";

// Trimmed, trailing "/" removed, and beginning with "https://" or "http://".
std::expected<std::string, std::string> normalize_integration_base_url(std::string_view address);
// Any of GitHub's public web or API addresses gives the REST root.
std::expected<std::string, std::string> resolve_github_api_base(
    std::string_view address, const GitHubEndpoints& endpoints = {});
std::expected<std::string, std::string> integration_url_with_segments(
    std::string_view address, const std::vector<std::string>& segments);
// "owner/name" from the tail of a repository address; empty when there is
// no "/" to split at.
std::string full_name_from_repository_url(std::string_view address);

}  // namespace quarn
