// Azure DevOps: Basic with the account's user name (or "quarn"), lists in
// "value" paged by $top and $skip, and an organisation address as the base.
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace azure_devops_table {

HttpHeader basic(std::string_view user, std::string_view token) {
  return {"Authorization", basic_authorization(user, token), true};
}

RepositoryList repositories(const HttpClient& client, std::string_view base,
                            const StoredIntegrationCredential& credential, const GitHubEndpoints&) {
  // The stored user name is passed on as it is; unlike the review list below, no default is put in
  // for a blank one here.
  return list_azure_repositories(client, base, credential.username, credential.token);
}

ReviewRequestList review_requests(const HttpClient& client, std::string_view base,
                                  const IntegrationAccount& account, std::string_view state,
                                  const GitHubEndpoints&) {
  // Trimming only decides whether the name is blank. A name with other characters is sent with its
  // outer spaces intact.
  std::string_view user =
      trim_unicode_space(account.username).empty() ? default_basic_user : account.username;
  return list_azure_review_requests(client, base, user, account.token, state);
}

// Every method can be asked for; the service checks its branch policies.
IntegrationMergeOptions merge_options(const Json& settings) {
  // The empty keys allow all four methods whatever the settings hold. The settings can still
  // choose the preselected one through "default_merge_style", and the order here is the order of
  // the returned list.
  static const MergeSettingKeys keys{
      {"merge", ""}, {"squash", ""}, {"rebase", ""}, {"rebase-merge", ""}};
  return merge_options_from_keys(keys, settings);
}

// The board itself is not needed: the source column is enough to check that the card is still
// where the user saw it.
MoveResult card_move(const BoardRequestContext& context, const IntegrationBoard&,
                     const BoardColumn& source, const BoardCard& card, const BoardColumn& target) {
  return write_azure_card_move(context, source, card, target);
}

}  // namespace azure_devops_table

// Designated initialisers must follow the order in which HostingService declares its members, so a
// new entry goes in at its declared place.
const HostingService azure_devops_service{
    .label = "Azure DevOps",
    .authorization = azure_devops_table::basic,
    .media_type = {},
    .api_version_header = {},
    .api_version = {},
    .paging = ListPaging::top_and_skip,
    .null_list_is_empty = false,
    .api_root = base_as_api_root,
    .token_stays_on_api = false,
    .list_repositories = azure_devops_table::repositories,
    .list_review_requests = azure_devops_table::review_requests,
    .run_review_action = run_azure_review_action,
    .merge_options = azure_devops_table::merge_options,
    .load_board = load_azure_board,
    .discover_boards = discover_azure_boards,
    .write_card_move = azure_devops_table::card_move,
    .board_not_found = nullptr,
};

}  // namespace quarn
