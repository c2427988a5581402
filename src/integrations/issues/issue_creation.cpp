/*
 * Creates an issue in three steps: build the address and body, send them once, then read the issue
 * back from the answer. Building and confirming don't touch the network themselves, and each lets
 * the service table replace the common way with the provider's own. Input errors come before the
 * request; errors after it tell the user to look at the provider first, because a retry could
 * create a second issue.
 */
#include "integrations/issues/issue_creation.h"

#include "core/concurrency.h"
#include "core/text.h"
#include "http/service_address.h"
#include "integrations/issues/issue_references.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// This text and the next are used once the provider has answered the request, when the issue may
// already exist; keep the advice to check if you reword them.
constexpr std::string_view not_confirmed_issue =
    "The provider returned no issue. Check the provider before retrying.";
constexpr std::string_view not_confirmed_number =
    "The provider returned no issue number. Check the provider before retrying.";

}  // namespace

// Gives the address and body without sending them. The title is trimmed and must not be blank; the
// description is passed on unchanged and may be empty.
std::expected<IssueCreationRequest, std::string> create_issue_request(
    std::string_view provider, std::string_view base_url, std::string_view repository,
    std::string_view title, std::string_view description, std::string_view work_item_type,
    const GitHubEndpoints& endpoints) {
  std::string trimmed_title(trim(title));
  if (trimmed_title.empty()) return std::unexpected("An issue title is required.");
  // Trimmed for the test alone; the repository goes into the address as given.
  if (trim(repository).empty()) return std::unexpected("Select a repository or project.");
  const HostingService* service = hosting_service(provider);
  // A service with its own builder takes over after the shared checks. The work item type matters
  // on this path; the common body below ignores it.
  if (service != nullptr && service->create_issue_request != nullptr)
    return service->create_issue_request(base_url, repository, trimmed_title, description,
                                         work_item_type);
  // The 1 is a placeholder, since the new issue has no number yet: an address ending in
  // issues/1/comments loses its last two segments and ends in issues, the collection to post to.
  QUARN_TRY(Url url, issue_comments_url(provider, base_url, repository, 1, endpoints));
  if (!remove_last_path_segments(url, 2)) return std::unexpected("Invalid issue URL.");
  // The title has the same member name everywhere on this path, while the description's comes from
  // the provider's issue shape.
  Json body =
      Json{{"title", trimmed_title}, {issue_shape(provider).description_member, description}};
  return IssueCreationRequest{std::move(url), std::move(body)};
}

// Accepts an answer as a created issue if it can be read and carries both a number and an id that
// aren't zero.
std::expected<IntegrationIssue, std::string> confirm_created_issue(const Json& answer,
                                                                   std::string_view provider,
                                                                   std::string_view base_url,
                                                                   std::string_view repository) {
  IntegrationIssue issue;
  const HostingService* service = hosting_service(provider);
  // This reader returns an issue rather than an optional, so a failure to read has to show up as a
  // zero number in the check below.
  if (service != nullptr && service->read_created_issue != nullptr) {
    issue = service->read_created_issue(answer, base_url);
  } else {
    auto read = integration_issue_from_json(answer, provider);
    if (!read) return std::unexpected(std::string(not_confirmed_issue));
    issue = std::move(*read);
  }
  // The id is taken from the raw answer, not the record. A reply such as {"id": 0} or one without
  // an id is refused even if a number was read.
  auto id = json_unsigned(json_member(answer, "id"));
  if (issue.number == 0 || !id || *id == 0)
    return std::unexpected(std::string(not_confirmed_number));
  // Set from the request, so the record names the repository exactly as the caller did, whatever
  // the answer says.
  issue.repository_name = std::string(repository);
  return issue;
}

// Prepares the request before making a client, so bad input fails without any network setup. The
// answer is then checked against the same provider and repository.
std::expected<IntegrationIssue, std::string> create_issue(const IntegrationAccount& account,
                                                          std::string_view repository,
                                                          std::string_view title,
                                                          std::string_view description,
                                                          std::string_view work_item_type,
                                                          const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto creation, create_issue_request(account.provider, account.base_url, repository,
                                                title, description, work_item_type, endpoints));
  QUARN_TRY(HttpClient client, build_issue_http_client());
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  // Sent once: the issue may exist even when its answer is lost. Azure's
  // body is a JSON Patch list.
  QUARN_TRY(Json answer,
            send_json(context, "POST", creation.url, creation.body,
                      {.unsent_prefix =
                           "Creation was not confirmed. Check the provider before retrying: "}));
  // A created item's address is made from the base as the user typed it,
  // trailing "/" removed.
  std::string base = account.base_url;
  // If the base can't be normalized, the typed one is kept: the issue has been created by now, and
  // failing here would hide that.
  if (auto normalized = normalize_integration_base_url(account.base_url)) base = *normalized;
  return confirm_created_issue(answer, account.provider, base, repository);
}

// Keeps the order of the items and any repeated names. Items marked disabled and those without a
// name are left out, and input that isn't an array gives an empty list, not an error.
std::vector<std::string> collect_enabled_names(const Json& items) {
  std::vector<std::string> names;
  if (!items.is_array()) return names;
  for (const auto& item : items) {
    if (json_is_true(json_member(item, "isDisabled"))) continue;
    std::string name = json_text(json_member(item, "name"));
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

CommandResult create_integration_issue_command(CommandContext& call,
                                               const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto repository, read_arg<std::string>(call, "repository"));
  QUARN_TRY(auto title, read_arg<std::string>(call, "title"));
  QUARN_TRY(auto description, read_arg<std::string>(call, "description"));
  // Required from every caller, though the common request path makes no use of it.
  QUARN_TRY(auto work_item_type, read_arg<std::string>(call, "workItemType"));
  // Everything is captured by reference, so the work has to be done before the arguments go out of
  // scope.
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto issue,
              create_issue(account, repository, title, description, work_item_type, endpoints));
    return Json(issue);
  });
}

}  // namespace quarn
