/*
 * Reads a provider's issue JSON into the neutral card. The member names that differ between
 * providers come from issue_shape, so one function serves them all, and json_string_list flattens
 * labels and assignees.
 */
#include "integrations/boards/board_model.h"

#include "integrations/issues/issue_records.h"
#include "integrations/lenient_json.h"

namespace quarn {

std::vector<std::string> json_string_list(const Json& value, std::string_view key,
                                          std::string_view member) {
  std::vector<std::string> names;
  const Json* list = json_member(value, key);
  if (list == nullptr || !list->is_array()) return names;
  for (const auto& element : *list) {
    // With `member` "name", the array ["bug", {"name": "ui"}, 7] gives "bug" and "ui". Order and
    // duplicates are kept.
    if (element.is_string()) {
      names.push_back(element.get<std::string>());
    } else if (const Json* name = json_member(element, member); name && name->is_string()) {
      names.push_back(name->get<std::string>());
    }
  }
  return names;
}

BoardCard board_card_from_issue_json(const Json& issue, std::string_view provider) {
  const IssueShape& shape = issue_shape(provider);
  BoardCard card;
  card.id = json_id_string(issue);
  card.title = json_text(json_member(issue, "title"));
  // A missing or unusable number becomes 0 and does not reject the card. `lane` is not set here
  // and stays empty.
  card.number = json_unsigned(json_member(issue, shape.number_member)).value_or(0);
  card.web_url = json_text(json_member(issue, shape.web_url_member));
  card.repository = shape.card_repository(issue);
  card.description = json_text(json_member(issue, shape.description_member));
  card.labels = json_string_list(issue, "labels", "name");
  card.assignees = json_string_list(issue, "assignees", shape.login_member);
  return card;
}

}  // namespace quarn
