#include "integrations/base_url.h"

#include "core/text.h"

namespace quarn {
std::expected<std::string, std::string> loopback_stand_in_origin(std::string_view address) {
  auto url = parse_url(address);
  if (!url || url->scheme != "http" || !url->host ||
      (*url->host != "127.0.0.1" && *url->host != "[::1]" && *url->host != "localhost") ||
      has_credentials(*url) || url->path != "/" || url->query || url->fragment) {
    return std::unexpected(
        "must be an http address on 127.0.0.1, ::1 or localhost, without a path");
  }
  return url_origin(*url);
}

std::expected<GitHubEndpoints, std::string> loopback_github_endpoints(std::string_view origin) {
  auto root = loopback_stand_in_origin(origin);
  if (!root) return std::unexpected(std::move(root.error()));
  return GitHubEndpoints{*root, *root, *root + "/graphql"};
}

std::expected<std::string, std::string> normalize_integration_base_url(std::string_view address) {
  std::string_view cleaned = trim(address);
  while (cleaned.ends_with('/')) cleaned.remove_suffix(1);
  if (!cleaned.starts_with("https://") && !cleaned.starts_with("http://"))
    return std::unexpected("The integration URL must start with http:// or https://.");
  return std::string(cleaned);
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
  std::string_view owner =
      previous == std::string_view::npos ? before : before.substr(previous + 1);
  return std::string(owner) + "/" + std::string(name);
}

}  // namespace quarn
