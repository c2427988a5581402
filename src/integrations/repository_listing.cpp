/*
 * Loads an account's repositories page by page from a hosting service. The command reads its
 * arguments, then the loader fetches the stored credential, normalizes the address, builds a
 * client and hands over to the provider's service object. The free function list_repositories is
 * the paging loop: a RepositoryListing supplies the path, query, headers, page reader and paging
 * rule, and the loop requests, parses and appends until that rule reports no further page. A
 * failure on a later page discards the pages already read.
 */
#include "integrations/repository_listing.h"

#include <charconv>
#include <functional>

#include "core/concurrency.h"
#include "http/service_address.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

std::string unreadable(std::string_view service) {
  return std::string(service) +
         " returned an unreadable repository list: " + std::string(body_decoding_error);
}

// The next page number an x-next-page value names: an unsigned decimal
// number (digits, an optional "+"), else the page after `current`; nullopt
// when the header is missing, empty or not visible ASCII.
std::optional<std::uint64_t> next_page_header_number(const HttpResponse& response,
                                                     std::uint64_t current) {
  auto value = visible_header(response, "x-next-page");
  if (!value || value->empty()) return std::nullopt;
  std::string_view digits = value->starts_with('+') ? value->substr(1) : *value;
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars stops without an error at the first non-digit after a number, so the end pointer is
  // compared too. On page 3, "+7" gives 7, while "7x" or a number beyond 64 bits gives 4.
  bool plain = !digits.empty() && error == std::errc() && end == digits.data() + digits.size() &&
               digits.find_first_not_of("0123456789") == std::string_view::npos;
  return plain ? number : current + 1;
}

}  // namespace

RepositoryList list_repositories(const HttpClient& client, std::string_view root,
                                 const RepositoryListing& listing) {
  std::string reach = "Could not reach " + std::string(listing.service) + ": ";
  auto base = parse_url(std::string(root) + listing.path);
  if (!base) return std::unexpected(reach + base.error());
  // The token travels beside the address; one typed with a user name or
  // password in it is not sent at all.
  if (has_credentials(*base)) return std::unexpected(std::string(invalid_integration_url));

  std::vector<IntegrationRepository> repositories;
  std::optional<Json> previous;
  // Kept outside the loop so that the size check covers the list as a whole and not each page
  // alone.
  std::size_t kept_bytes = 0;
  std::uint64_t page = 1;
  for (std::size_t requests = 0; requests < max_result_pages; ++requests) {
    HttpRequest request;
    request.url = *base;
    // A fresh copy each round, since the placeholder is overwritten with the page number and must
    // still be there for the next page.
    QueryPairs query = listing.query;
    for (auto& [key, value] : query) {
      if (value == repository_page_number) value = std::to_string(page);
    }
    append_query_pairs(request.url, query);
    request.headers = listing.headers;

    auto response = send_service_request(client, request);
    if (!response) return std::unexpected(reach + response.error());
    if (!response->succeeded())
      return std::unexpected(provider_status_error(*response, listing.service));
    if (!keep_page_bytes(kept_bytes, response->body.size()))
      return std::unexpected(std::string(list_too_large_message));
    auto body = parse_json_text_marking_duplicates(response->body);
    if (!body) return std::unexpected(unreadable(listing.service));
    // read_page appends to the shared list, so the difference in size is this page's share: 100
    // before and 140 after give 40, which ends full_page paging.
    std::size_t before = repositories.size();
    if (!listing.read_page(*body, repositories))
      return std::unexpected(unreadable(listing.service));
    std::size_t count = repositories.size() - before;

    bool more = false;
    std::uint64_t next = page + 1;
    switch (listing.paging) {
      case RepositoryPaging::none:
        break;
      case RepositoryPaging::full_page:
        more = count >= 100;
        break;
      case RepositoryPaging::full_page_or_link_next:
        // An empty page ends the listing even if a link names another, and a link check without a
        // verdict counts as no next page.
        more = count > 0 && (count >= 100 || link_has_next(*response).value_or(false));
        break;
      case RepositoryPaging::next_page_header:
        if (auto named = next_page_header_number(*response, page)) {
          more = true;
          // A next page that does not move forward would ask forever.
          if (*named <= page) return std::unexpected(std::string(repeated_page_message));
          next = *named;
        }
        break;
    }
    if (!more) return repositories;
    // A server that ignores the page number sends the same page again; comparing with the page
    // before stops that at the second request. Empty pages are exempt.
    if (count > 0 && previous && *previous == *body)
      return std::unexpected(std::string(repeated_page_message));
    previous = std::move(*body);
    page = next;
  }
  // Reached when the page limit is used up while more pages were announced; an error is returned
  // in place of a cut-off list.
  return std::unexpected(std::string(too_many_pages_message));
}

std::vector<HttpHeader> headers_with(std::string accept, HttpHeader authorization) {
  authorization.secret = true;
  return {{"User-Agent", "Quarn"}, {"Accept", std::move(accept)}, std::move(authorization)};
}

RepositoryList load_integration_repositories(const std::string& provider,
                                             const std::string& base_url,
                                             const std::optional<std::string>& account_id,
                                             const GitHubEndpoints& endpoints) {
  // The credential comes first, so a missing token is reported before a bad address or an unknown
  // provider.
  auto credential = load_integration_credential(provider, account_id);
  if (!credential) return std::unexpected(std::move(credential.error()));
  auto base = normalize_integration_base_url(base_url);
  if (!base) return std::unexpected(std::move(base.error()));
  auto client = build_integration_client();
  if (!client) return std::unexpected(std::move(client.error()));
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  return service->list_repositories(*client, *base, *credential, endpoints);
}

CommandResult list_integration_repositories_command(CommandContext& call,
                                                    const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto provider, read_arg<std::string>(call, "provider"));
  QUARN_TRY(auto base_url, read_arg<std::string>(call, "baseUrl"));
  QUARN_TRY(auto account_id, read_arg<std::optional<std::string>>(call, "accountId"));
  // The work borrows the arguments by reference, so they must stay alive until it has finished.
  return run_blocking_work("Could not load integration repositories", [&]() -> CommandResult {
    QUARN_TRY(auto repositories,
              load_integration_repositories(provider, base_url, account_id, endpoints));
    return Json(repositories);
  });
}

}  // namespace quarn
