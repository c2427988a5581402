/*
 * Builds Azure DevOps REST addresses as values or error texts. The pull request address is checked
 * and split into segments first, then handed to the general builder, which appends them to a copy
 * of the base.
 */
#include "integrations/reviews/review_records.h"

namespace quarn {

std::expected<Url, std::string> azure_url_below(const Url& url,
                                                const std::vector<std::string>& segments,
                                                const QueryPairs& query) {
  Url out = url;
  // An api-version already in the given address would otherwise appear twice.
  out.query.reset();
  if (!append_path_segments(out, segments)) return std::unexpected("Invalid Azure DevOps URL.");
  QueryPairs pairs = query;
  pairs.emplace_back("api-version", "7.1");
  append_query_pairs(out, pairs);
  return out;
}

std::expected<Url, std::string> azure_pull_request_url(std::string_view base_url,
                                                       std::string_view repository_name,
                                                       std::string_view repository_id,
                                                       std::uint64_t number) {
  // Only the part before the first slash is used: "Shop/web" gives the project "Shop". A leading
  // slash would give an empty project segment, so it is refused.
  auto slash = repository_name.find('/');
  if (slash == std::string_view::npos || slash == 0)
    return std::unexpected("Azure DevOps returned an invalid repository name.");
  auto base = parse_url(base_url);
  if (!base) return std::unexpected("Invalid Azure DevOps URL: " + base.error());
  return azure_url_below(
      *base, {std::string(repository_name.substr(0, slash)), "_apis", "git", "repositories",
              std::string(repository_id), "pullrequests", std::to_string(number)});
}

}  // namespace quarn
