#include "integrations/boards/board_model.h"

#include "integrations/lenient_json.h"

namespace quarn {

std::vector<std::string> json_string_list(const Json& value, std::string_view key,
                                          std::string_view member) {
  std::vector<std::string> names;
  const Json* list = json_member(value, key);
  if (list == nullptr || !list->is_array()) return names;
  for (const auto& element : *list) {
    if (element.is_string()) {
      names.push_back(element.get<std::string>());
    } else if (const Json* name = json_member(element, member); name && name->is_string()) {
      names.push_back(name->get<std::string>());
    }
  }
  return names;
}

BoardCard board_card_from_issue_json(const Json& issue, std::string_view provider) {
  bool gitlab = provider.starts_with("gitlab");
  BoardCard card;
  card.id = json_id_string(issue);
  card.title = json_text(json_member(issue, "title"));
  card.number = json_unsigned(json_member(issue, gitlab ? "iid" : "number")).value_or(0);
  card.web_url = json_text(json_member(issue, gitlab ? "web_url" : "html_url"));
  if (gitlab) {
    std::string reference = json_string_at_path(issue, {"references", "full"});
    auto hash = reference.rfind('#');
    card.repository = hash == std::string::npos ? reference : reference.substr(0, hash);
    card.description = json_text(json_member(issue, "description"));
  } else {
    card.repository = json_string_at_path(issue, {"repository", "full_name"});
    card.description = json_text(json_member(issue, "body"));
  }
  card.labels = json_string_list(issue, "labels", "name");
  card.assignees = json_string_list(issue, "assignees", gitlab ? "username" : "login");
  return card;
}

}  // namespace quarn
