#include "integrations/boards/board_moves.h"

#include "core/concurrency.h"
#include "integrations/boards/board_import.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

constexpr std::string_view card_moved =
    "The card has moved since the board was read. Refresh before trying again.";

const Json& member_or_null(const Json* object, std::string_view key) {
  static const Json null_value = nullptr;
  const Json* found = object ? json_member(*object, key) : nullptr;
  return found ? *found : null_value;
}

// A write whose answer is not inspected.
MoveResult written(const std::expected<Json, std::string>& answer) {
  if (!answer) return std::unexpected(answer.error());
  return {};
}

const BoardColumn* find_column(const IntegrationBoard& board, std::string_view id) {
  for (const auto& column : board.columns) {
    if (column.id == id) return &column;
  }
  return nullptr;
}

}  // namespace

MoveResult move_board_card(const IntegrationAccount& account, const BoardCardMove& move,
                           const BoardSettings& settings) {
  QUARN_TRY(std::string base, checked_board_base(account));
  QUARN_TRY(auto segments,
            validate_board_url(board_url_base(account.provider, base, settings.endpoints),
                               move.board_url));
  QUARN_TRY(auto context, make_board_context(account, std::move(base), settings));
  const HostingService* service = hosting_service(account.provider);
  if (service == nullptr || service->write_card_move == nullptr)
    return std::unexpected("Moving cards is not supported for this integration.");
  QUARN_TRY(IntegrationBoard board, service->load_board(context, segments, move.board_url));

  const BoardColumn* source = find_column(board, move.source_column_id);
  const BoardCard* card = nullptr;
  if (source != nullptr) {
    for (const auto& candidate : source->cards) {
      if (candidate.id == move.card_id) {
        card = &candidate;
        break;
      }
    }
  }
  if (card == nullptr)
    return std::unexpected(
        "The card has moved or is no longer in this board. Refresh before trying again.");
  const BoardColumn* target = find_column(board, move.target_column_id);
  if (target == nullptr) return std::unexpected("The target column no longer exists.");
  if (!target->move_target) return std::unexpected("This column does not support moving cards.");
  if (move.source_column_id == move.target_column_id) return {};

  return service->write_card_move(context, board, *source, *card, *target);
}

MoveResult write_github_card_move(const BoardRequestContext& context,
                                  const BoardColumn& target_column, const BoardCard& card) {
  const Json* target = target_column.move_target ? &*target_column.move_target : nullptr;
  Json input{{"projectId", member_or_null(target, "project")},
             {"fieldId", member_or_null(target, "field")},
             {"itemId", card.id}};
  std::string_view mutation;
  if (target_column.id == "unassigned") {
    mutation =
        "mutation($input:ClearProjectV2ItemFieldValueInput!){clearProjectV2ItemFieldValue(input:"
        "$input){projectV2Item{id}}}";
  } else {
    input["value"] = Json{{"singleSelectOptionId", target_column.id}};
    mutation =
        "mutation($input:UpdateProjectV2ItemFieldValueInput!){updateProjectV2ItemFieldValue("
        "input:$input){projectV2Item{id}}}";
  }
  return written(post_github_graphql(context, context.endpoints.graphql_url, mutation,
                                     Json{{"input", std::move(input)}}));
}

std::expected<Json, std::string> azure_card_move_patch(const Json& work_item,
                                                       const Json& target_move_target) {
  std::string type = json_string_at_path(work_item, {"fields", "System.WorkItemType"});
  const Json* state = json_member_at(target_move_target, {"states", type});
  if (state == nullptr || !state->is_string() || state->get<std::string>().empty())
    return std::unexpected("The target column has no state mapping for this work item type.");
  auto revision = json_unsigned(json_member(work_item, "rev"));
  if (!revision) return std::unexpected("Azure returned no work item revision.");
  std::string column_field = json_string_at_path(target_move_target, {"columnField"});
  if (auto checked = wiql_field_reference(column_field); !checked)
    return std::unexpected(std::move(checked.error()));
  Json patch = Json::array();
  patch.push_back(Json{{"op", "test"}, {"path", "/rev"}, {"value", *revision}});
  patch.push_back(Json{{"op", "add"}, {"path", "/fields/System.State"}, {"value", *state}});
  patch.push_back(Json{{"op", "add"},
                       {"path", "/fields/" + column_field},
                       {"value", member_or_null(&target_move_target, "name")}});
  std::string done_field = json_string_at_path(target_move_target, {"doneField"});
  if (!done_field.empty()) {
    if (auto checked = wiql_field_reference(done_field); !checked)
      return std::unexpected(std::move(checked.error()));
    patch.push_back(Json{{"op", "add"},
                         {"path", "/fields/" + done_field},
                         {"value", member_or_null(&target_move_target, "done")}});
  }
  return patch;
}

MoveResult write_azure_card_move(const BoardRequestContext& context,
                                 const BoardColumn& source_column, const BoardCard& card,
                                 const BoardColumn& target_column) {
  QUARN_TRY(std::string address,
            integration_url_with_segments(
                context.base_url, {"_apis", "wit", "workitems", std::to_string(card.number)}));
  QUARN_TRY(HttpRequest read, build_board_request(context, "GET", address));
  append_query_pairs(read.url, {{"api-version", "7.1"}});
  QUARN_TRY(Json work_item, send_board_request(context, read));
  if (!source_column.move_target) return std::unexpected("Source column no longer exists.");
  const Json& source = *source_column.move_target;
  std::string column_field = json_string_at_path(source, {"columnField"});
  std::string done_field = json_string_at_path(source, {"doneField"});
  const Json* fields = json_member(work_item, "fields");
  if (member_or_null(fields, column_field) != member_or_null(&source, "name"))
    return std::unexpected(std::string(card_moved));
  if (!done_field.empty() && json_is_true(json_member_at(work_item, {"fields", done_field})) !=
                                 json_is_true(json_member(source, "done")))
    return std::unexpected(std::string(card_moved));
  QUARN_TRY(Json patch, azure_card_move_patch(work_item, *target_column.move_target));
  QUARN_TRY(HttpRequest write, build_board_request(context, "PATCH", address));
  append_query_pairs(write.url, {{"api-version", "7.1"}});
  write.add_header("Content-Type", "application/json-patch+json");
  write.body = write_json(patch);
  return written(send_board_request(context, write));
}

std::expected<Json, std::string> label_card_move_changes(const IntegrationBoard& board,
                                                         const BoardColumn& source_column,
                                                         const BoardColumn& target_column) {
  const Json* target = target_column.move_target ? &*target_column.move_target : nullptr;
  std::string target_label = target ? json_text(json_member(*target, "label")) : std::string();
  std::vector<std::string> removed;
  for (const auto& column : board.columns) {
    if (target_column.id != "open" && column.id != source_column.id) continue;
    if (!column.move_target) continue;
    std::string label = json_text(json_member(*column.move_target, "label"));
    if (!label.empty() && label != target_label) removed.push_back(std::move(label));
  }
  if (target_column.id == "closed") return Json{{"state_event", "close"}};

  const Json* protected_labels = target ? json_member(*target, "protectedLabels") : nullptr;
  if (protected_labels != nullptr && protected_labels->is_array()) {
    for (const auto& element : *protected_labels) {
      const Json* name_member = element.is_string() ? &element : json_member(element, "name");
      if (name_member == nullptr || !name_member->is_string()) continue;
      const std::string& name = name_member->get_ref<const std::string&>();
      for (const auto& label : removed) {
        if (label == name)
          return std::unexpected(
              "This move would remove a label required by the board filter. Open the original "
              "board to change its scope.");
      }
    }
  }
  std::string joined;
  for (std::size_t i = 0; i < removed.size(); ++i) joined += (i > 0 ? "," : "") + removed[i];
  Json changes{{"state_event", "reopen"}, {"remove_labels", joined}};
  if (!target_label.empty()) changes["add_labels"] = target_label;
  return changes;
}

MoveResult write_label_card_move(const BoardRequestContext& context, const IntegrationBoard& board,
                                 const BoardColumn& source_column, const BoardCard& card,
                                 const BoardColumn& target_column) {
  if (card.repository.empty())
    return std::unexpected("The issue's repository could not be resolved.");
  QUARN_TRY(Json changes, label_card_move_changes(board, source_column, target_column));
  QUARN_TRY(std::string address, integration_url_with_segments(
                                     context.base_url, {"api", "v4", "projects", card.repository,
                                                        "issues", std::to_string(card.number)}));
  return written(send_board_json(context, "PUT", address, changes, "application/json"));
}

CommandResult move_integration_board_card_command(CommandContext& call,
                                                  const BoardSettings& settings) {
  QUARN_TRY(auto account, read_account_args(call));
  BoardCardMove move;
  QUARN_TRY(move.board_url, read_arg<std::string>(call, "boardUrl"));
  QUARN_TRY(move.card_id, read_arg<std::string>(call, "cardId"));
  QUARN_TRY(move.source_column_id, read_arg<std::string>(call, "sourceColumnId"));
  QUARN_TRY(move.target_column_id, read_arg<std::string>(call, "targetColumnId"));
  return run_blocking_work("", [&]() -> CommandResult {
    if (auto moved = move_board_card(account, move, settings); !moved)
      return std::unexpected(std::move(moved.error()));
    return Json(nullptr);
  });
}

}  // namespace quarn
