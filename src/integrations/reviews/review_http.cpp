/*
 * Builds the addresses and headers of review requests and trims typed text by Unicode rules. The
 * address functions look up the provider's service and let it lay out the path; the helpers below
 * them append encoded segments to a parsed root and turn each failure into a message for the user.
 * Trimming decodes UTF-8 from the front, and the header builder uses it to recognise a blank user
 * name.
 */
#include "integrations/reviews/review_http.h"

#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// The code point starting at `at`, and its length; a broken sequence reads
// as one byte that is not white space.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  auto byte = static_cast<unsigned char>(text[at]);
  // The lead byte gives the length: 110xxxxx is 2, 1110xxxx is 3, and what is left is taken as 4.
  std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : 4;
  // A sequence cut off by the end of the text would read past it; U+FFFD is not white space, so
  // trimming stops there.
  if (at + length > text.size()) return {0xFFFD, 1};
  // The mask keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4. For C2
  // A0, 0xC2 & 0x1F is 2, and 2 << 6 joined with 0x20 gives U+00A0, the no-break space.
  char32_t point = length == 1 ? byte : byte & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return {point, length};
}

// The zero-width space U+200B lies just outside the 0x2000 to 0x200A range and is therefore kept
// as text.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

// For an unknown provider the result is a view of the argument itself, so the caller's string must
// outlive it.
std::string_view review_provider_label(std::string_view provider) {
  const HostingService* service = hosting_service(provider);
  return service != nullptr ? service->label : provider;
}

// Returns a view into `text`, not a copy. Text of white space alone leaves `start` at the end and
// gives an empty view.
std::string_view trim_unicode_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto [point, length] = code_point_at(text, start);
    if (!is_unicode_space(point)) break;
    start += length;
  }
  std::size_t end = start;
  // The end is found by scanning forward, because a code point's length is known from its first
  // byte. `end` moves past each character that is not a space, so inner spaces stay and trailing
  // ones fall off.
  for (std::size_t at = start; at < text.size();) {
    auto [point, length] = code_point_at(text, at);
    at += length;
    if (!is_unicode_space(point)) end = at;
  }
  return text.substr(start, end - start);
}

// Counts the bytes that are not continuation bytes (10xxxxxx): "é" is C3 A9 and counts once.
std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::vector<HttpHeader> review_headers(std::string_view provider, std::string_view username,
                                       std::string_view token) {
  // A user name that is not blank is passed on as typed, with its outer spaces.
  std::string_view user = trim_unicode_space(username).empty() ? "" : username;
  return service_headers(provider, user, token, HeaderSet::service_media_type_and_version);
}

std::expected<Url, std::string> review_url(std::string_view label, std::string_view root,
                                           const std::vector<std::string>& segments) {
  auto url = parse_url(root);
  if (!url) return std::unexpected("Could not reach " + std::string(label) + ": " + url.error());
  if (!append_path_segments(*url, segments))
    return std::unexpected(std::string(invalid_integration_url));
  return url;
}

// `url` is taken by value, so the caller's address stays as it was and can be extended again.
std::expected<Url, std::string> review_url_below(Url url, std::string_view segment) {
  if (!append_path_segments(url, {std::string(segment)}))
    return std::unexpected(std::string(invalid_integration_url));
  return url;
}

// Splits at every slash and keeps empty parts, so that "a//b" gives three parts and is refused, as
// are "a" and the empty name.
std::expected<std::vector<std::string>, std::string> owner_and_name(std::string_view full_name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    auto slash = full_name.find('/', start);
    // After the last slash the count is npos - start, which substr cuts to what remains.
    parts.emplace_back(full_name.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  bool valid = parts.size() == 2;
  // "." and ".." have a meaning of their own in a URL path and would point the address at another
  // resource.
  for (const auto& part : parts) valid = valid && !part.empty() && part != "." && part != "..";
  if (!valid) return std::unexpected("Invalid repository name.");
  return parts;
}

std::expected<Url, std::string> repository_request_url(std::string_view root,
                                                       const std::vector<std::string>& prefix,
                                                       const IntegrationReviewRequest& request,
                                                       const std::vector<std::string>& tail) {
  // A prefix of "repos", the repository "a/b" and a tail of "pulls", "7" give repos/a/b/pulls/7
  // below the root.
  std::vector<std::string> segments = prefix;
  QUARN_TRY(auto parts, owner_and_name(request.repository_name));
  segments.insert(segments.end(), parts.begin(), parts.end());
  segments.insert(segments.end(), tail.begin(), tail.end());
  return review_url(review_provider_label(request.provider), root, segments);
}

std::expected<Url, std::string> review_request_url(std::string_view base_url,
                                                   const IntegrationReviewRequest& request,
                                                   const GitHubEndpoints& endpoints) {
  const HostingService* service = hosting_service(request.provider);
  // The loaders in review_details.cpp rely on this refusal, here and in review_discussion_url,
  // when they use the service without a check of their own.
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  return service->review_request_url(base_url, request, endpoints);
}

std::expected<Url, std::string> review_discussion_url(std::string_view base_url,
                                                      const IntegrationReviewRequest& request,
                                                      const GitHubEndpoints& endpoints) {
  const HostingService* service = hosting_service(request.provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  return service->review_discussion_url(base_url, request, endpoints);
}

std::expected<void, std::string> check_review_action_response(const HttpResponse& response,
                                                              std::string_view label,
                                                              std::string_view action) {
  // An empty expected<void> is success, so a caller has just the error to look at.
  if (response.succeeded()) return {};
  return std::unexpected("Could not " + std::string(action) +
                         " review request: " + provider_status_error(response, label));
}

}  // namespace quarn
