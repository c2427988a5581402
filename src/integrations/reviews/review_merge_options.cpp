/*
 * Works out which merge methods a repository allows and which one to offer first. Where the
 * service has a settings path, load_merge_options fetches the repository's settings; otherwise it
 * uses an empty object and sends nothing. The service's own function then turns the settings into
 * options, and the two converters here cover a single squash setting and a set of on/off keys.
 * Both finish in with_default, which keeps the default among the allowed methods.
 */
#include "integrations/reviews/review_merge_options.h"

#include <utility>

#include "http/service_address.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_cleanup_reads.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// The preferred method when it is allowed, else the first allowed one.
IntegrationMergeOptions with_default(IntegrationMergeOptions options, std::string_view preferred) {
  // Expects `default_method` to arrive empty. With methods "squash" and "rebase" and a preference
  // for "merge", nothing matches and "squash" is taken; with no methods at all the default stays
  // empty.
  for (const auto& method : options.methods)
    if (method == preferred) options.default_method = method;
  if (options.default_method.empty() && !options.methods.empty())
    options.default_method = options.methods.front();
  return options;
}

}  // namespace

// One setting decides both the methods and the default: "default_off" offers merge and squash with
// merge first chosen, "always" offers squash alone.
IntegrationMergeOptions merge_options_from_squash_option(const Json& settings) {
  std::string option;
  if (settings.is_object()) {
    auto found = settings.find("squash_option");
    if (found != settings.end() && found->is_string()) option = found->get<std::string>();
  }
  struct Choice {
    std::string_view option;
    std::vector<std::string> methods;
    std::string_view preferred;
  };
  static const std::vector<Choice> choices{{"never", {"merge"}, "merge"},
                                           {"always", {"squash"}, "squash"},
                                           {"default_on", {"merge", "squash"}, "squash"},
                                           {"default_off", {"merge", "squash"}, "merge"}};
  IntegrationMergeOptions options;
  // Stands when the setting is absent, not a string or not in the table: a single method named
  // "default", so the list is not empty.
  options.methods = {"default"};
  std::string_view preferred = "default";
  for (const auto& choice : choices) {
    if (choice.option == option) {
      options.methods = choice.methods;
      preferred = choice.preferred;
    }
  }
  return with_default(std::move(options), preferred);
}

// Each key pairs a method with the setting that switches it on. The order of `keys` is the order
// of the methods, and so also decides which one with_default falls back to.
IntegrationMergeOptions merge_options_from_keys(const MergeSettingKeys& keys,
                                                const Json& settings) {
  IntegrationMergeOptions options;
  std::string preferred = "merge";
  for (const auto& [method, key] : keys) {
    // A method without a setting key is allowed whatever the settings say, even when they are not
    // an object.
    bool allowed = key.empty();
    if (!allowed && settings.is_object()) {
      auto found = settings.find(std::string(key));
      // The value must be the JSON boolean true; the number 1 or the string "true" does not switch
      // a method on.
      allowed = found != settings.end() && *found == Json(true);
    }
    if (allowed) options.methods.emplace_back(method);
  }
  if (settings.is_object()) {
    auto style = settings.find("default_merge_style");
    // The repository's own style replaces "merge" as the preference but is not added to the
    // methods. If just "squash" is allowed and the style is "rebase", the default becomes
    // "squash".
    if (style != settings.end() && style->is_string()) preferred = style->get<std::string>();
  }
  return with_default(std::move(options), preferred);
}

// The settings are passed on whatever their JSON type, so a service's converter has to accept
// values that are not objects, as the two above do.
std::expected<IntegrationMergeOptions, std::string> merge_options_from_settings(
    std::string_view provider, const Json& settings) {
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  return service->merge_options(settings);
}

std::expected<IntegrationMergeOptions, std::string> load_merge_options(
    const MergeOptionsArgs& args, const GitHubEndpoints& endpoints) {
  if (trim_unicode_space(args.token).empty())
    return std::unexpected("No token is stored for this integration.");
  QUARN_TRY(auto base, normalize_integration_base_url(args.base_url));
  const HostingService* service = hosting_service(args.provider);
  // A service without a settings path is answered here from an empty object, before a client is
  // built. An unknown provider passes this test and is refused further down, ahead of the first
  // use of `service`.
  if (service != nullptr && service->merge_settings_path == nullptr)
    return service->merge_options(Json::object());
  QUARN_TRY(auto client, build_integration_client());
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  // The path comes from the service, which gets both id and name and can address the repository by
  // either.
  QUARN_TRY(auto segments, service->merge_settings_path(args.repository_id, args.repository_name));
  QUARN_TRY(std::string root, service->api_root(base, endpoints));
  auto url = parse_url(root);
  if (!url) return std::unexpected("Could not load merge options: " + url.error());
  if (!append_path_segments(*url, segments))
    return std::unexpected(std::string(invalid_integration_url));
  HttpRequest request;
  request.url = std::move(*url);
  // The command takes no user name, so the headers are built with an empty one.
  request.headers = service_headers(args.provider, "", args.token, HeaderSet::service_media_type);
  auto response = send_service_request(client, request);
  if (!response) return std::unexpected("Could not load merge options: " + response.error());
  if (!response->succeeded())
    return std::unexpected(provider_status_error(*response, args.provider));
  auto settings = read_json_body(response->body);
  if (!settings) return std::unexpected("Could not read merge options: " + settings.error());
  return merge_options_from_settings(args.provider, *settings);
}

CommandResult get_integration_review_merge_options_command(CommandContext& call,
                                                           const GitHubEndpoints& endpoints,
                                                           std::chrono::milliseconds limit) {
  // The arguments are read one by one, and the first that cannot be read ends the command before
  // any work is started.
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
