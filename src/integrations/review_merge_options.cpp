/*
 * Works out which merge methods a hosted repository accepts and which one to offer first. The
 * command reads its arguments and hands them to a time-limited worker, which asks the service for
 * the repository or project settings and passes the JSON on. Turning settings into options is a
 * separate step without network access, so it can also run on an empty object when the provider
 * needs no request. Per-provider tables tie our method names to the service's setting keys, and
 * GitLab has its own mapping because a single setting there decides everything.
 */
#include "integrations/review_merge_options.h"

#include <utility>

#include "http/service_address.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/review_cleanup_reads.h"

namespace quarn {
namespace {

using SettingPairs = std::vector<std::pair<std::string_view, std::string_view>>;

// The result has three meanings: a filled table, an empty one for GitLab, which is supported but
// handled by gitlab_methods, and null for an unknown provider. The tables are static, so the
// pointer and the views in them stay valid after the return.
const SettingPairs* setting_table(std::string_view provider) {
  // Order matters in these tables: methods are collected in this order, and the first allowed one
  // becomes the default when the preferred method is not allowed.
  static const SettingPairs gitea{{"merge", "allow_merge_commits"},
                                  {"rebase", "allow_rebase"},
                                  {"rebase-merge", "allow_rebase_explicit"},
                                  {"squash", "allow_squash_merge"},
                                  {"fast-forward-only", "allow_fast_forward_only_merge"}};
  static const SettingPairs github{{"merge", "allow_merge_commit"},
                                   {"squash", "allow_squash_merge"},
                                   {"rebase", "allow_rebase_merge"}};
  // An empty key means that no setting governs the method, so it counts as allowed.
  static const SettingPairs azure{
      {"merge", ""}, {"squash", ""}, {"rebase", ""}, {"rebase-merge", ""}};
  static const SettingPairs none;
  if (provider == provider_id::gitea) return &gitea;
  if (provider == provider_id::github) return &github;
  if (provider == provider_id::azure_devops) return &azure;
  if (is_gitlab_provider(provider)) return &none;
  return nullptr;
}

// GitLab's "squash_option" sets both the methods and the preferred one.
std::pair<std::vector<std::string>, std::string> gitlab_methods(const Json& settings) {
  // Stays empty when the settings are no object or the key is missing or not a string. That and
  // any unlisted value end in the single method "default".
  std::string option;
  if (settings.is_object()) {
    auto found = settings.find("squash_option");
    if (found != settings.end() && found->is_string()) option = found->get<std::string>();
  }
  if (option == "never") return {{"merge"}, "merge"};
  if (option == "always") return {{"squash"}, "squash"};
  if (option == "default_on") return {{"merge", "squash"}, "squash"};
  if (option == "default_off") return {{"merge", "squash"}, "merge"};
  return {{"default"}, "default"};
}

}  // namespace

std::expected<IntegrationMergeOptions, std::string> merge_options_from_settings(
    std::string_view provider, const Json& settings) {
  const SettingPairs* table = setting_table(provider);
  if (table == nullptr) return std::unexpected("Unsupported integration provider.");
  IntegrationMergeOptions options;
  std::string preferred = "merge";
  if (is_gitlab_provider(provider)) {
    std::tie(options.methods, preferred) = gitlab_methods(settings);
  } else {
    for (const auto& [method, key] : *table) {
      bool allowed = key.empty();
      if (!allowed && settings.is_object()) {
        auto found = settings.find(std::string(key));
        // Only a JSON true allows a method; a missing key, null or the string "true" does not.
        allowed = found != settings.end() && *found == Json(true);
      }
      if (allowed) options.methods.emplace_back(method);
    }
    if (settings.is_object()) {
      auto style = settings.find("default_merge_style");
      if (style != settings.end() && style->is_string()) preferred = style->get<std::string>();
    }
  }
  // The preferred style counts only if it is allowed. With Gitea settings that allow rebase and
  // squash but name "merge" as the style, no method matches here and the default becomes "rebase",
  // the first collected. With no methods at all the default stays empty.
  for (const auto& method : options.methods)
    if (method == preferred) options.default_method = method;
  if (options.default_method.empty() && !options.methods.empty())
    options.default_method = options.methods.front();
  return options;
}

std::expected<IntegrationMergeOptions, std::string> load_merge_options(
    const MergeOptionsArgs& args, const GitHubEndpoints& endpoints) {
  if (trim_unicode_space(args.token).empty())
    return std::unexpected("No token is stored for this integration.");
  QUARN_TRY(auto base, normalize_integration_base_url(args.base_url));
  // Every key in the Azure table is empty, so an empty object already gives the full list and no
  // request is sent. The token and base URL checks above still apply.
  if (args.provider == provider_id::azure_devops)
    return merge_options_from_settings(args.provider, Json::object());
  QUARN_TRY(auto client, build_integration_client());
  std::string root = base;
  std::vector<std::string> segments;
  if (args.provider == provider_id::github || args.provider == provider_id::gitea) {
    auto parts = split_review_repository_name(args.repository_name);
    if (!parts) return std::unexpected("Invalid repository name.");
    auto& [owner, repository] = *parts;
    if (args.provider == provider_id::github) {
      QUARN_TRY(root, resolve_github_api_base(base, endpoints));
      segments = {"repos", owner, repository};
    } else {
      segments = {"api", "v1", "repos", owner, repository};
    }
  } else if (is_gitlab_provider(args.provider)) {
    // The identifier becomes one path segment, and a dot segment there would be resolved as a step
    // within the path instead of naming a project.
    if (args.repository_id.empty() || is_dot_segment(args.repository_id))
      return std::unexpected("Invalid project identifier.");
    segments = {"api", "v4", "projects", args.repository_id};
  } else {
    return std::unexpected("Unsupported integration provider.");
  }
  auto url = parse_url(root);
  if (!url) return std::unexpected("Could not load merge options: " + url.error());
  if (!append_path_segments(*url, segments))
    return std::unexpected(std::string(invalid_integration_url));
  HttpRequest request;
  request.url = std::move(*url);
  request.headers = plain_review_headers(args.provider, "", args.token);
  auto response = send_review_request(client, std::move(request));
  if (!response) return std::unexpected("Could not load merge options: " + response.error());
  // Checked before the body is parsed, so an error answer is reported by its status and not
  // mistaken for settings without allowed methods.
  if (response->status < 200 || response->status > 299)
    return std::unexpected(provider_status_error(*response, args.provider));
  auto settings = read_json_body(response->body);
  if (!settings) return std::unexpected("Could not read merge options: " + settings.error());
  return merge_options_from_settings(args.provider, *settings);
}

CommandResult get_integration_review_merge_options_command(CommandContext& call,
                                                           const GitHubEndpoints& endpoints,
                                                           std::chrono::milliseconds limit) {
  MergeOptionsArgs args;
  QUARN_TRY(args.provider, read_arg<std::string>(call, "provider"));
  QUARN_TRY(args.base_url, read_arg<std::string>(call, "baseUrl"));
  QUARN_TRY(args.token, read_arg<std::string>(call, "token"));
  QUARN_TRY(args.repository_id, read_arg<std::string>(call, "repositoryId"));
  QUARN_TRY(args.repository_name, read_arg<std::string>(call, "repositoryName"));
  return run_blocking_work_within(limit, review_timeout_message, "Could not load merge options",
                                  [args = std::move(args), endpoints]() -> CommandResult {
                                    QUARN_TRY(auto options, load_merge_options(args, endpoints));
                                    return Json(options);
                                  });
}

}  // namespace quarn
