/*
 * Lists a repository's labels, reads those of one issue and writes a new set to it. Answers are
 * turned into IntegrationLabel values, with the HostingService record telling how a service writes
 * its ids, lists and addresses. An update runs in a fixed order: read the issue, work out the
 * desired set, write it if it differs, then compare the answer with what was asked. Labels are
 * compared as sets of names, so order, color and description play no part. The commands at the end
 * read their arguments and hand the work to these functions.
 */
#include "integrations/issues/labels.h"

#include <algorithm>
#include <set>

#include "core/concurrency.h"
#include "core/text.h"
#include "integrations/issues/issue_references.h"
#include "integrations/lenient_json.h"
#include "integrations/orderings.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// Gives "#" and six hex digits, or an empty text for anything else. Leading "#" signs are removed
// first, so "d73a4a" and "#d73a4a" both give "#d73a4a", while the short form "#fff" has three
// digits and gives nothing. Letter case is kept.
std::string label_color(const Json& value) {
  std::string_view color;
  const Json* member = json_member(value, "color");
  if (member != nullptr && member->is_string()) color = member->get_ref<const std::string&>();
  while (color.starts_with('#')) color.remove_prefix(1);
  if (color.size() != 6 || !std::all_of(color.begin(), color.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      }))
    return {};
  return "#" + std::string(color);
}

// Drops order and repeats, so two lists with the same names compare equal. Names stay
// case-sensitive: "Bug" and "bug" are two labels.
std::set<std::string> name_set(const std::vector<IntegrationLabel>& labels) {
  std::set<std::string> names;
  for (const auto& label : labels) names.insert(label.name);
  return names;
}

// The target's second member stays empty; assignment_target_url needs the kind "issue" and a
// nonzero number.
AssignmentTarget issue_target(std::string_view repository, std::uint64_t number) {
  return {std::string(repository), "", number, "issue"};
}

}  // namespace

std::string joined_label_names(const std::vector<IntegrationLabel>& labels,
                               std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) text += separator;
    text += labels[i].name;
  }
  return text;
}

std::expected<IntegrationLabel, std::string> integration_label_from_json(
    const Json& value, std::string_view provider) {
  // A label may be a bare string, which is then its whole name, or an object with a "name".
  std::string name =
      value.is_string() ? value.get<std::string>() : json_text(json_member(value, "name"));
  if (trim(name).empty()) return std::unexpected("The provider returned an invalid label name.");
  const HostingService* service = hosting_service(provider);
  bool by_id = service != nullptr && service->labels_have_ids;
  // For services whose labels have no ids of their own, and for unknown providers, the name serves
  // as the id.
  std::string id = by_id ? json_id_string(value) : name;
  // The service pointer is not null here: without a service the id is the name, which was just
  // found not to be blank.
  if (id.empty()) return std::unexpected(std::string(service->label) + " returned no label ID.");
  return IntegrationLabel{std::move(id), std::move(name), label_color(value),
                          json_text(json_member(value, "description"))};
}

// One invalid label fails the whole list. A shortened list could otherwise pass for the issue's
// full set, and an update based on it would work from the wrong labels.
LabelList labels_from_json_list(const Json& value, std::string_view provider) {
  const HostingService* service = hosting_service(provider);
  // Some services answer null where they have no labels; for the others null is an error like any
  // value that is not an array.
  if (service != nullptr && service->null_list_is_empty && value.is_null())
    return std::vector<IntegrationLabel>{};
  if (!value.is_array()) return std::unexpected("The provider returned no label list.");
  std::vector<IntegrationLabel> labels;
  for (const auto& item : value) {
    QUARN_TRY(auto label, integration_label_from_json(item, provider));
    labels.push_back(std::move(label));
  }
  return labels;
}

LabelList issue_labels_from_json(const Json& issue, std::string_view provider) {
  const HostingService* service = hosting_service(provider);
  // A service that keeps labels in another form brings its own reader; otherwise they are expected
  // under "labels".
  if (service != nullptr && service->read_issue_labels != nullptr)
    return service->read_issue_labels(issue);
  const Json* labels = json_member(issue, "labels");
  if (labels == nullptr) return std::unexpected("The provider returned no issue labels.");
  return labels_from_json_list(*labels, provider);
}

// The query pairs are appended after provider_api_url has set the service's general query, so both
// end up in the address.
std::expected<Url, std::string> label_list_url(std::string_view provider, std::string_view base_url,
                                               std::string_view repository,
                                               const GitHubEndpoints& endpoints) {
  if (trim(repository).empty()) return std::unexpected("Select a repository or project.");
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported label provider.");
  QUARN_TRY(auto segments, service->label_list_path(repository));
  QUARN_TRY(Url url, provider_api_url(provider, base_url, segments, endpoints));
  append_query_pairs(url, service->label_list_query);
  return url;
}

// Returns a repository's labels once per name, sorted without regard to case.
LabelList list_labels(const IntegrationAccount& account, std::string_view repository,
                      const GitHubEndpoints& endpoints) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(Url url, label_list_url(account.provider, account.base_url, repository, endpoints));
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  std::vector<IntegrationLabel> labels;
  const HostingService* service = hosting_service(account.provider);
  if (service != nullptr && service->labels_in_one_answer) {
    QUARN_TRY(Json answer, send_integration_json(context, "GET", url, std::nullopt));
    // The list may be wrapped in a "value" member or be the answer itself.
    const Json* value = json_member(answer, "value");
    QUARN_TRY(labels, labels_from_json_list(value ? *value : answer, account.provider));
  } else {
    QUARN_TRY(auto items, fetch_all_pages(context, url));
    for (const auto& item : items) {
      // An archived label carries a date here and is left out; a missing or null member means it
      // is still in use.
      if (const Json* archived = json_member(item, "archived_at"); archived && !archived->is_null())
        continue;
      QUARN_TRY(auto label, integration_label_from_json(item, account.provider));
      labels.push_back(std::move(label));
    }
  }
  // The first label of a name wins. insert reports false in `second` for a name seen before, so
  // later ones are dropped.
  std::vector<IntegrationLabel> unique;
  std::set<std::string> seen;
  for (auto& label : labels) {
    if (seen.insert(label.name).second) unique.push_back(std::move(label));
  }
  // Sorting comes after the repeats are removed, so which one survives depends on the service's
  // order. The stable sort keeps names that differ in case alone in that order too.
  std::stable_sort(unique.begin(), unique.end(), compare_lowercase<IntegrationLabel>);
  return unique;
}

LabelList get_issue_labels(const IntegrationAccount& account, std::string_view repository,
                           std::uint64_t number, const GitHubEndpoints& endpoints) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(Url url, assignment_target_url(account.provider, account.base_url,
                                           issue_target(repository, number), endpoints));
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  QUARN_TRY(Json issue, send_integration_json(context, "GET", url, std::nullopt));
  return issue_labels_from_json(issue, account.provider);
}

// Works out the set to write, in one of two ways. With `expected`, `labels` is the full new set
// and is accepted if the issue still has the expected names. Without it, `labels` is added to what
// is there: current {bug, ui} and labels {ui, api} give {bug, ui, api}, and nothing is removed.
LabelList check_labels_unchanged(const std::vector<IntegrationLabel>& current,
                                 const std::vector<IntegrationLabel>& labels,
                                 const std::optional<std::vector<std::string>>& expected) {
  if (expected) {
    std::set<std::string> wanted(expected->begin(), expected->end());
    // If the editor was opened on {bug} and the issue now has {bug, ui}, saving would drop "ui"
    // unseen, so the update stops here.
    if (name_set(current) != wanted)
      return std::unexpected("The issue labels changed. Reload the current labels before saving.");
    return labels;
  }
  std::vector<IntegrationLabel> desired = current;
  for (const auto& label : labels) {
    bool present = std::any_of(desired.begin(), desired.end(),
                               [&](const IntegrationLabel& d) { return d.name == label.name; });
    // `desired` grows during the loop, so a name given twice in `labels` is added once.
    if (!present) desired.push_back(label);
  }
  return desired;
}

// Builds the body and sends nothing. The issue as read is passed along for services whose body
// depends on its present state.
std::expected<Json, std::string> set_issue_labels(std::string_view provider,
                                                  const std::vector<IntegrationLabel>& desired,
                                                  const Json& issue) {
  for (const auto& label : desired) {
    if (trim(label.name).empty()) return std::unexpected("Labels must have a name.");
  }
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported label provider.");
  return service->labels_body(desired, issue);
}

// Reads, compares, writes and confirms. The labels returned are the ones the service reports, not
// those the caller sent.
LabelList update_issue_labels(const IntegrationAccount& account, std::string_view repository,
                              std::uint64_t number, const std::vector<IntegrationLabel>& labels,
                              const std::optional<std::vector<std::string>>& expected,
                              const GitHubEndpoints& endpoints) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(Url url, assignment_target_url(account.provider, account.base_url,
                                           issue_target(repository, number), endpoints));
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  QUARN_TRY(Json issue, send_integration_json(context, "GET", url, std::nullopt));
  QUARN_TRY(auto current, issue_labels_from_json(issue, account.provider));
  QUARN_TRY(auto desired, check_labels_unchanged(current, labels, expected));
  // Nothing to change, so no write is sent and the labels just read are the answer.
  if (name_set(current) == name_set(desired)) return current;
  QUARN_TRY(Json body, set_issue_labels(account.provider, desired, issue));

  // Dereferenced without a check because set_issue_labels has already refused a provider without a
  // service.
  const HostingService& service = *hosting_service(account.provider);
  // A service with a write segment takes labels at an address below the issue, such as
  // ".../issues/7/labels" for the segment "labels"; the others take them as a change to the issue
  // itself.
  bool below = !service.labels_write_segment.empty();
  Url write_url = url;
  if (below && !append_path_segments(write_url, {std::string(service.labels_write_segment)}))
    return std::unexpected("Invalid labels URL.");
  QUARN_TRY(Json answer,
            send_integration_json(context, service.labels_write_method, write_url, body));
  // The answer's form follows the address: a write below the issue returns a label list, a write
  // to the issue returns the whole issue.
  QUARN_TRY(auto confirmed, below ? labels_from_json_list(answer, account.provider)
                                  : issue_labels_from_json(answer, account.provider));
  // A service may accept the request and still leave labels out, so success is reported when the
  // names match exactly.
  if (name_set(confirmed) != name_set(desired))
    return std::unexpected(
        "The provider did not confirm the labels. Reload the issue and check your permissions.");
  return confirmed;
}

CommandResult list_integration_labels_command(CommandContext& call,
                                              const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto repository, read_arg<std::string>(call, "repository"));
  // The lambda borrows this function's locals, which requires run_blocking_work to finish it
  // before returning. The same holds for the two commands below.
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto labels, list_labels(account, repository, endpoints));
    return Json(labels);
  });
}

CommandResult get_integration_issue_labels_command(CommandContext& call,
                                                   const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto repository, read_arg<std::string>(call, "repository"));
  QUARN_TRY(auto number, read_arg<std::uint64_t>(call, "number"));
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto labels, get_issue_labels(account, repository, number, endpoints));
    return Json(labels);
  });
}

CommandResult set_integration_issue_labels_command(CommandContext& call,
                                                   const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto repository, read_arg<std::string>(call, "repository"));
  QUARN_TRY(auto number, read_arg<std::uint64_t>(call, "number"));
  QUARN_TRY(auto labels, read_arg<std::vector<IntegrationLabel>>(call, "labels"));
  // Leaving out `expected` selects adding instead of replacing; an empty list is different and
  // means the issue is expected to have no labels.
  QUARN_TRY(auto expected, read_arg<std::optional<std::vector<std::string>>>(call, "expected"));
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto confirmed,
              update_issue_labels(account, repository, number, labels, expected, endpoints));
    return Json(confirmed);
  });
}

}  // namespace quarn
