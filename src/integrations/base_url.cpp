/*
 * Turns the addresses held in an account into forms the rest of the program can extend with path
 * segments, and cuts an "owner/name" pair out of a repository address. Each function parses or
 * normalises first and returns the failure as text instead of throwing. None keeps state, so they
 * can be called in any order.
 */
#include "integrations/base_url.h"

#include "core/text.h"
#include "http/service_address.h"
#include "http/url.h"

namespace quarn {

std::expected<Url, std::string> segment_root(std::string_view root,
                                             std::string_view cannot_take_segments) {
  auto url = parse_url(root);
  if (!url) return std::unexpected(std::move(url.error()));
  if (url->opaque_path) return std::unexpected(std::string(cannot_take_segments));
  // Only one trailing slash goes, and a path that is just "/" stays: "/api/v4/" becomes "/api/v4",
  // while "/a//" becomes "/a/".
  if (url->path.size() > 1 && url->path.ends_with('/')) url->path.pop_back();
  return url;
}

std::expected<GitHubEndpoints, std::string> loopback_github_endpoints(std::string_view origin) {
  auto root = loopback_stand_in_origin(origin);
  if (!root) return std::unexpected(std::move(root.error()));
  return GitHubEndpoints{*root, *root, *root + "/graphql"};
}

std::expected<std::string, std::string> resolve_github_api_base(std::string_view address,
                                                                const GitHubEndpoints& endpoints) {
  auto normalized = normalize_integration_base_url(address);
  if (!normalized) return normalized;
  std::string lowered = ascii_lower(*normalized);
  if (lowered == "https://github.com" || lowered == "https://www.github.com" ||
      lowered == "https://api.github.com")
    return endpoints.rest_root;
  return std::unexpected("The GitHub integration URL must be https://github.com.");
}

std::expected<std::string, std::string> integration_url_with_segments(
    std::string_view address, const std::vector<std::string>& segments) {
  auto url = parse_url(address);
  // The parser's own message is replaced by the fixed one here, whereas segment_root passes it on.
  if (!url) return std::unexpected(std::string(invalid_integration_url));
  if (!append_path_segments(*url, segments))
    return std::unexpected(std::string(invalid_integration_url));
  return serialize_url(*url);
}

std::string full_name_from_repository_url(std::string_view address) {
  while (address.ends_with('/')) address.remove_suffix(1);
  auto last = address.rfind('/');
  if (last == std::string_view::npos) return {};
  std::string_view name = address.substr(last + 1);
  std::string_view before = address.substr(0, last);
  auto previous = before.rfind('/');
  // Only the last two parts count: "host/group/sub/app/" gives "sub/app". With "owner/app" there
  // is no earlier slash, so all of `before` is the owner.
  std::string_view owner =
      previous == std::string_view::npos ? before : before.substr(previous + 1);
  return std::string(owner) + "/" + std::string(name);
}

}  // namespace quarn
