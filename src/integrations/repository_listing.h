// The repositories one integration account can see, for the clone, issue and
// review-request dialogs. Unlike the other integration commands, this one
// reads the account's token from the keyring itself.
//
// Each service's lister is a table (path, query, headers, paging rule,
// record reader) over one paging loop; no request code is written per
// service.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/json_read.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/repository_records.h"

namespace quarn {

using RepositoryList = std::expected<std::vector<IntegrationRepository>, std::string>;

// Reads one page of a repository list into `out`.
using PageReader = std::function<std::expected<void, std::string>(
    const Json& page, std::vector<IntegrationRepository>& out)>;

enum class RepositoryPaging {
  // One request.
  none,
  // Go on after a page of 100 or more.
  full_page,
  // Go on after a full page, or when the Link header asks for a next page
  // (Gitea answers at most 50 by default, whatever the limit asked for).
  full_page_or_link_next,
  // Go on to the page that the x-next-page header names.
  next_page_header,
};

// Where the page number goes in the query.
inline constexpr std::string_view repository_page_number = "{page}";

// What a service's lister of repositories names: its name in messages, the
// path below the root, the query (the page number where
// repository_page_number stands), the headers, the paging rule and the reader of a page.
struct RepositoryListing {
  std::string_view service;
  std::string path;
  QueryPairs query;
  std::vector<HttpHeader> headers;
  RepositoryPaging paging;
  PageReader read_page;
};

// A page read as `Record` and mapped into the records.
template <typename Record, typename Map>
PageReader records_reader(Map map) {
  return [map](const Json& page,
               std::vector<IntegrationRepository>& out) -> std::expected<void, std::string> {
    auto records = JsonReader<Record>::read(page);
    if (!records) return std::unexpected(records.error().message);
    map(*records, out);
    return {};
  };
}

// Reads every page of `listing` below `root`.
RepositoryList list_repositories(const HttpClient& client, std::string_view root,
                                 const RepositoryListing& listing);
// The User-Agent, the media type asked for and the token's header.
std::vector<HttpHeader> headers_with(std::string accept, HttpHeader authorization);

// The command's body: keyring key, stored token, base URL, client, lister.
RepositoryList load_integration_repositories(const std::string& provider,
                                             const std::string& base_url,
                                             const std::optional<std::string>& account_id,
                                             const GitHubEndpoints& endpoints);

CommandResult list_integration_repositories_command(CommandContext& call,
                                                    const GitHubEndpoints& endpoints);

}  // namespace quarn
