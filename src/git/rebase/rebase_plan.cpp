#include "git/rebase/rebase_plan.h"

#include <map>
#include <set>

#include "core/text.h"

namespace quarn {
namespace {

constexpr std::array<std::pair<std::string_view, RebaseAction>, 5> action_texts{{
    {"pick", RebaseAction::pick},
    {"reword", RebaseAction::reword},
    {"squash", RebaseAction::squash},
    {"fixup", RebaseAction::fixup},
    {"drop", RebaseAction::drop},
}};

constexpr char record_separator = '\x1e';
constexpr char field_separator = '\x1f';
constexpr char applied_marker = '=';

std::string unknown_commit_error() { return "The rebase plan references an unknown commit."; }

std::optional<RebaseAction> action_named(std::string_view text) {
  for (const auto& [name, action] : action_texts)
    if (name == text) return action;
  return std::nullopt;
}

JsonReadError unknown_action(std::string_view text) {
  std::vector<std::string_view> names;
  for (const auto& [name, action] : action_texts) names.push_back(name);
  return {detail::unknown_variant_message(text, names), {}, false};
}

// C0 controls other than tab, DEL and the C1 controls: the queue's own
// separators are among them, and none belongs in a commit subject.
bool contains_control_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto byte = static_cast<unsigned char>(text[at]);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return true;
    // In UTF-8, U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F: C2 85 is refused, while C2 A0,
    // a no-break space, passes. The length test keeps a C2 at the very end from reading past the
    // text.
    if (byte == 0xc2 && at + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[at + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

std::expected<void, std::string> check_reword_message(const std::optional<std::string>& message) {
  // An absent message counts as empty and is refused. build_reword_queue trims in the same way, so
  // the text judged here is the text that gets queued.
  std::string_view trimmed = trim(message ? std::string_view(*message) : std::string_view{});
  if (trimmed.empty() || trimmed.find_first_of("\r\n") != std::string_view::npos)
    return std::unexpected(std::string("Reword messages must be a single non-empty line."));
  if (contains_control_character(trimmed))
    return std::unexpected(std::string("Reword messages must not contain control characters."));
  return {};
}

// Keys are views into the commits' hash strings and values point at the commits, so the vector
// must outlive the map unchanged. For a repeated hash, emplace keeps the first commit.
std::map<std::string_view, const CommitSummary*> index_by_hash(
    const std::vector<CommitSummary>& commits) {
  std::map<std::string_view, const CommitSummary*> index;
  for (const CommitSummary& commit : commits) index.emplace(commit.hash, &commit);
  return index;
}

}  // namespace

std::string_view rebase_action_text(RebaseAction action) {
  for (const auto& [name, member] : action_texts)
    if (member == action) return name;
  return "pick";
}

JsonReadResult<RebaseAction> JsonReader<RebaseAction>::read(const Json& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (auto action = action_named(text)) return *action;
    return std::unexpected(unknown_action(text));
  }
  // Testing the size first guarantees one entry for begin(). An unknown key is reported before its
  // value is looked at; {"pick": 1} is refused for the type of its value.
  if (value.is_object() && value.size() == 1) {
    auto only = value.begin();
    const std::string& key = only.key();
    const Json& inner = only.value();
    auto action = action_named(key);
    if (!action) return std::unexpected(unknown_action(key));
    if (!inner.is_null()) return std::unexpected(invalid_type(inner, "unit variant"));
    return *action;
  }
  return std::unexpected(invalid_type(value, expected));
}

std::expected<void, std::string> validate_rebase_plan(const std::vector<CommitSummary>& commits,
                                                      const std::vector<RebasePlanItem>& plan) {
  if (commits.empty())
    return std::unexpected(std::string("There are no commits to rebase onto the selected base."));
  if (plan.size() != commits.size())
    return std::unexpected(std::string("The rebase plan must include every commit exactly once."));

  std::set<std::string_view> plan_hashes;
  for (const RebasePlanItem& item : plan) plan_hashes.insert(item.hash);
  std::set<std::string_view> commit_hashes;
  for (const CommitSummary& commit : commits) commit_hashes.insert(commit.hash);
  // Equal sizes alone prove little. For commits a and b, the plan a, a has two items but a set of
  // one hash, so the first test refuses it; the plan a, c passes that test and fails the
  // comparison of the sets.
  if (plan_hashes.size() != plan.size() || plan_hashes != commit_hashes) {
    return std::unexpected(
        std::string("The rebase plan contains missing, duplicate, or unexpected commits."));
  }

  // Becomes true at the first pick or reword, because squash and fixup need an earlier kept commit
  // to join. Pick, drop, squash passes; drop, squash is refused. If it is still false after the
  // loop, every step was a drop.
  bool kept_before = false;
  for (const RebasePlanItem& item : plan) {
    switch (item.action) {
      case RebaseAction::pick:
        kept_before = true;
        break;
      case RebaseAction::reword:
        if (auto checked = check_reword_message(item.message); !checked) return checked;
        kept_before = true;
        break;
      case RebaseAction::squash:
      case RebaseAction::fixup:
        if (!kept_before)
          return std::unexpected(std::string("Squash and fixup need an earlier picked commit."));
        break;
      case RebaseAction::drop:
        break;
    }
  }
  if (!kept_before)
    return std::unexpected(std::string("Keep at least one commit in the interactive rebase plan."));
  return {};
}

std::expected<std::string, std::string> build_rebase_todo(const std::vector<CommitSummary>& commits,
                                                          const std::vector<RebasePlanItem>& plan) {
  auto index = index_by_hash(commits);
  std::string todo;
  for (const RebasePlanItem& item : plan) {
    auto found = index.find(item.hash);
    if (found == index.end()) return std::unexpected(unknown_commit_error());
    todo += rebase_action_text(item.action);
    todo += ' ';
    todo += item.hash;
    todo += ' ';
    todo += single_line_subject(found->second->summary);
    todo += '\n';
  }
  return todo;
}

std::expected<std::string, std::string> build_reword_queue(
    const std::vector<CommitSummary>& commits, const std::vector<RebasePlanItem>& plan) {
  auto index = index_by_hash(commits);
  std::vector<RewordEntry> entries;
  for (const RebasePlanItem& item : plan) {
    if (item.action != RebaseAction::reword) continue;
    auto found = index.find(item.hash);
    if (found == index.end()) return std::unexpected(unknown_commit_error());
    std::string_view message = item.message ? std::string_view(*item.message) : std::string_view{};
    entries.push_back({found->second->hash, std::string(trim(message))});
  }
  return write_reword_queue(entries);
}

std::string single_line_subject(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

std::expected<std::vector<RewordEntry>, std::string> parse_reword_queue(std::string_view queue) {
  std::vector<RewordEntry> entries;
  while (!queue.empty()) {
    std::size_t end = queue.find(record_separator);
    std::string_view piece = queue.substr(0, end);
    queue = end == std::string_view::npos ? std::string_view{} : queue.substr(end + 1);
    if (piece.empty()) continue;
    // The first 0x1F splits the piece, so a later one would stay in the message. "=ab", 0x1F,
    // "fix" gives commit "ab", message "fix" and applied true.
    std::size_t split = piece.find(field_separator);
    if (split == std::string_view::npos)
      return std::unexpected(std::string("The reword queue is malformed."));
    std::string_view commit = piece.substr(0, split);
    bool applied = commit.starts_with(applied_marker);
    if (applied) commit.remove_prefix(1);
    entries.push_back({std::string(commit), std::string(piece.substr(split + 1)), applied});
  }
  return entries;
}

// Nothing is escaped, so parse_reword_queue returns the same entries only while commit and message
// hold neither separator and the commit does not begin with "=". validate_rebase_plan keeps the
// separators out of reword messages.
std::string write_reword_queue(const std::vector<RewordEntry>& entries) {
  std::string queue;
  for (const RewordEntry& entry : entries) {
    if (entry.applied) queue += applied_marker;
    queue += entry.commit;
    queue += field_separator;
    queue += entry.message;
    queue += record_separator;
  }
  return queue;
}

}  // namespace quarn
