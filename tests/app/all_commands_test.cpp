// Checks that hold for every command of the table at once: what a caller
// puts in the arguments, and what the repository's own configuration says,
// must not change what a command touches or what it answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "core/dispatcher.h"
#include "support/command_harness.h"
#include "support/conflict_fixture.h"
#include "support/git_fixture.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::CommandHarness;
using test::TestRepo;

// Every file below `root` with its content, links by their target.
std::map<std::string, std::string> snapshot(const std::string& root) {
  // Keyed by path, so two snapshots are equal only if the same paths exist with the same content:
  // a file that was added, removed or rewritten makes them differ. Times and permissions are not
  // recorded.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    // Links have to be asked about first, because is_regular_file follows them: a link to a file
    // would otherwise be recorded as the file's content, and replacing the link by a copy would go
    // unnoticed. The iterator does not descend into linked directories either, so the walk stays
    // below `root`.
    if (entry.is_symlink()) {
      files[path] = "link:" + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[path] = test::read_file(path);
    } else {
      // Directories get an entry of their own, so that a new or removed empty directory shows up
      // as well.
      files[path] = "directory";
    }
  }
  return files;
}

// A command and arguments it would accept, with the keys that name
// something: each in turn gets a NUL byte and must be refused.
struct NulCase {
  // The name as the command table spells it; the test that checks the coverage compares it with
  // the names of the entries.
  const char* command;
  const char* args;  // "REPO" and "PARENT" stand for the test's directories
  // Each key must be at the top level of `args` and hold a string, or an array that starts with a
  // string, because that is where the test puts the NUL byte. Arguments that carry content rather
  // than a name, such as `content` of resolve_conflict, `patch` of apply_file_patch and `data` of
  // terminal_write, are not listed and so are not tested here.
  std::vector<const char*> keys;
};

const std::vector<NulCase>& nul_cases() {
  // Built once, on the first call. The arguments of a row have to be right apart from the NUL
  // byte, since the test expects the error to name the spoiled key and no other. A raw string that
  // runs over two lines keeps its line break, which JSON allows between tokens but not inside a
  // string, so break a long row after a comma.
  static const std::vector<NulCase> cases{
      {"add_integration_review_comment",
       R"({"provider":"gitea","baseUrl":"http://127.0.0.1:9","username":"u","token":"t","request":{"id":"gitea:1:2","number":2,"provider":"gitea","repositoryId":"1","repositoryName":"o/r","title":"","description":"","author":"","state":"open","sourceBranch":"","targetBranch":"","webUrl":"","createdAt":"","updatedAt":""},"body":"hi"})",
       {"provider", "baseUrl", "username", "token", "body"}},
      {"add_to_gitignore",
       R"({"path":"REPO","target":"important.txt","kind":"file"})",
       {"path", "target"}},
      {"amend_commit", R"({"path":"REPO","message":"m"})", {"path", "message"}},
      {"apply_file_patch",
       R"({"path":"REPO","file":"important.txt","patch":"","action":"stage"})",
       {"path", "file", "action"}},
      {"cancel_code_search", R"({"searchId":"s"})", {"searchId"}},
      {"cancel_file_history", R"({"requestId":"r"})", {"requestId"}},
      {"clone_repository",
       R"({"remoteUrl":"REPO","parentPath":"PARENT","directoryName":"copy","username":"u",
           "password":"p","branch":"main","customFlags":"--quiet","shallowSince":"2020-01-01",
           "sparsePaths":["important.txt"]})",
       {"remoteUrl", "parentPath", "directoryName", "username", "password", "branch", "customFlags",
        "shallowSince", "sparsePaths"}},
      {"commit", R"({"path":"REPO","message":"m"})", {"path", "message"}},
      {"compare_commits", R"({"path":"REPO","from":"HEAD","to":"theirs"})", {"path", "from", "to"}},
      {"compare_file_to_head",
       R"({"path":"REPO","commit":"HEAD","file":"important.txt"})",
       {"path", "commit", "file"}},
      {"compare_file_to_parent",
       R"({"path":"REPO","commit":"HEAD","file":"important.txt","oldFile":"old.txt"})",
       {"path", "commit", "file", "oldFile"}},
      {"cred_delete", R"({"key":"k"})", {"key"}},
      {"cred_load", R"({"key":"k"})", {"key"}},
      {"cred_save",
       R"({"key":"k","username":"u","password":"p","mode":"token"})",
       {"key", "username", "password", "mode"}},
      {"delete_commit_note", R"({"path":"REPO","commit":"HEAD"})", {"path", "commit"}},
      {"diff_file_against_working_tree",
       R"({"path":"REPO","commit":"HEAD","file":"important.txt"})",
       {"path", "commit", "file"}},
      {"fetch_commit_notes",
       R"({"path":"REPO","remote":"origin","username":"u","password":"p"})",
       {"path", "remote", "username", "password"}},
      {"get_bisect_state", R"({"path":"REPO"})", {"path"}},
      {"get_commit_note", R"({"path":"REPO","commit":"HEAD"})", {"path", "commit"}},
      {"get_file_blame", R"({"path":"REPO","file":"important.txt"})", {"path", "file"}},
      {"get_file_patch",
       R"({"path":"REPO","file":"important.txt","staged":false})",
       {"path", "file"}},
      {"get_file_restore_patch",
       R"({"path":"REPO","commit":"HEAD","file":"important.txt"})",
       {"path", "commit", "file"}},
      {"get_integration_review_details",
       R"({"provider":"gitea","baseUrl":"http://127.0.0.1:9","username":"u","token":"t","request":{"id":"gitea:1:2","number":2,"provider":"gitea","repositoryId":"1","repositoryName":"o/r","title":"","description":"","author":"","state":"open","sourceBranch":"","targetBranch":"","webUrl":"","createdAt":"","updatedAt":""}})",
       {"provider", "baseUrl", "username", "token"}},
      {"get_integration_review_merge_options",
       R"({"provider":"gitea","baseUrl":"http://127.0.0.1:9","token":"t","repositoryId":"1","repositoryName":"o/r"})",
       {"provider", "baseUrl", "token", "repositoryId", "repositoryName"}},
      {"run_integration_review_action",
       R"({"provider":"gitea","baseUrl":"http://127.0.0.1:9","username":"u","token":"t","repositoryId":"1",)"
       R"("repositoryName":"o/r","number":2,"action":"merge","mergeMethod":"merge","cleanupPath":"REPO",)"
       R"("expectedHeadSha":"abc"})",
       {"provider", "baseUrl", "username", "token", "repositoryId", "repositoryName", "action",
        "mergeMethod", "cleanupPath", "expectedHeadSha"}},
      {"list_integration_repository_branches",
       R"({"provider":"gitea","baseUrl":"http://127.0.0.1:9","username":"u","token":"t",)"
       R"("repository":["1","r","o/r","","","","","",false]})",
       {"provider", "baseUrl", "username", "token"}},
      {"create_integration_review_request",
       R"({"provider":"gitea","baseUrl":"http://127.0.0.1:9","username":"u","token":"t",)"
       R"("repository":["1","r","o/r","","","","","",false],"sourceBranch":"s","targetBranch":"t",)"
       R"("title":"T","description":"d"})",
       {"provider", "baseUrl", "username", "token", "sourceBranch", "targetBranch", "title",
        "description"}},
      {"get_status", R"({"path":"REPO"})", {"path"}},
      {"init_repository", R"({"path":"PARENT","initialBranch":"main"})", {"path", "initialBranch"}},
      {"last_commit_message", R"({"path":"REPO"})", {"path"}},
      {"list_branches", R"({"path":"REPO"})", {"path"}},
      {"list_commits", R"({"path":"REPO"})", {"path"}},
      {"list_file_history",
       R"({"path":"REPO","file":"important.txt","requestId":"r"})",
       {"path", "file", "requestId"}},
      {"list_integration_repositories",
       R"({"provider":"azure-devops","baseUrl":"https://dev.azure.com/o","accountId":"a"})",
       {"provider", "baseUrl", "accountId"}},
      // Issues, labels and assignees of the hosting services.
      {"list_integration_issues",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","cursor":"1"})",
       {"provider", "baseUrl", "username", "token", "cursor"}},
      {"list_integration_issue_comments",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","repository":"o/r","number":1,"cursor":"1"})",
       {"provider", "baseUrl", "username", "token", "repository", "cursor"}},
      {"add_integration_issue_comment",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","repository":"o/r","number":1,"body":"b"})",
       {"provider", "baseUrl", "username", "token", "repository", "body"}},
      {"list_integration_labels",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","repository":"o/r"})",
       {"provider", "baseUrl", "username", "token", "repository"}},
      {"get_integration_issue_labels",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","repository":"o/r","number":1})",
       {"provider", "baseUrl", "username", "token", "repository"}},
      {"set_integration_issue_labels",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","repository":"o/r","number":1,"labels":[],"expected":["a"]})",
       {"provider", "baseUrl", "username", "token", "repository", "expected"}},
      {"list_integration_assignees",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","target":{"repository":"o/r","number":1,"kind":"issue"}})",
       {"provider", "baseUrl", "username", "token"}},
      {"get_integration_assignees",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","target":{"repository":"o/r","number":1,"kind":"issue"}})",
       {"provider", "baseUrl", "username", "token"}},
      {"set_integration_assignees",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","target":{"repository":"o/r","number":1,"kind":"issue"},"users":[]})",
       {"provider", "baseUrl", "username", "token"}},
      {"create_integration_issue",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","repository":"o/r","title":"t","description":"d","workItemType":"w"})",
       {"provider", "baseUrl", "username", "token", "repository", "title", "description",
        "workItemType"}},
      {"close_integration_issue",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","repository":"o/r","number":1})",
       {"provider", "baseUrl", "username", "token", "repository"}},
      {"get_integration_board",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","boardUrl":"https://h/o/r/projects/1"})",
       {"provider", "baseUrl", "username", "token", "boardUrl"}},
      {"list_integration_boards",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t"})",
       {"provider", "baseUrl", "username", "token"}},
      {"move_integration_board_card",
       R"({"provider":"gitea","baseUrl":"https://h","username":"u","token":"t","boardUrl":"https://h/o/r/projects/1","cardId":"c","sourceColumnId":"s","targetColumnId":"t"})",
       {"provider", "baseUrl", "username", "token", "boardUrl", "cardId", "sourceColumnId",
        "targetColumnId"}},
      {"list_azure_issue_projects",
       R"({"baseUrl":"https://dev.azure.com/o","username":"u","token":"t"})",
       {"baseUrl", "username", "token"}},
      {"list_azure_issue_types",
       R"({"baseUrl":"https://dev.azure.com/o","username":"u","token":"t","project":"p"})",
       {"baseUrl", "username", "token", "project"}},
      {"list_azure_issue_states",
       R"({"baseUrl":"https://dev.azure.com/o","username":"u","token":"t","repository":"p","number":1})",
       {"baseUrl", "username", "token", "repository"}},
      {"set_azure_issue_state",
       R"({"baseUrl":"https://dev.azure.com/o","username":"u","token":"t","repository":"p","number":1,"state":"s"})",
       {"baseUrl", "username", "token", "repository", "state"}},
      {"list_integration_review_requests",
       R"({"provider":"gitea","baseUrl":"http://127.0.0.1:9","username":"u","token":"t","state":"open"})",
       {"provider", "baseUrl", "username", "token", "state"}},
      {"list_reflog", R"({"path":"REPO"})", {"path"}},
      {"list_repository_files", R"({"path":"REPO"})", {"path"}},
      {"list_stashes", R"({"path":"REPO"})", {"path"}},
      {"list_tags", R"({"path":"REPO"})", {"path"}},
      {"mark_bisect", R"({"path":"REPO","verdict":"good"})", {"path", "verdict"}},
      {"merge_abort", R"({"path":"REPO"})", {"path"}},
      {"merge_branch",
       R"({"path":"REPO","branch":"theirs","strategy":"ours"})",
       {"path", "branch", "strategy"}},
      {"merge_continue", R"({"path":"REPO"})", {"path"}},
      {"open_in_browser", R"({"url":"https://example.invalid/"})", {"url"}},
      {"open_repository", R"({"path":"REPO"})", {"path"}},
      {"open_repository_bundle", R"({"path":"REPO"})", {"path"}},
      {"push_commit_notes",
       R"({"path":"REPO","remote":"origin","username":"u","password":"p"})",
       {"path", "remote", "username", "password"}},
      {"read_conflict", R"({"path":"REPO","file":"important.txt"})", {"path", "file"}},
      {"reset_bisect", R"({"path":"REPO"})", {"path"}},
      {"resolve_conflict",
       R"({"path":"REPO","file":"important.txt","content":"lost\n"})",
       {"path", "file"}},
      {"resolve_conflict_side",
       R"({"path":"REPO","file":"important.txt","side":"ours"})",
       {"path", "file", "side"}},
      {"restore_file_from_commit",
       R"({"path":"REPO","commit":"HEAD","file":"important.txt"})",
       {"path", "commit", "file"}},
      {"restore_files",
       R"({"path":"REPO","files":["important.txt"],"staged":false})",
       {"path", "files"}},
      {"restore_reflog_entry",
       R"({"path":"REPO","commit":"HEAD","branch":"saved"})",
       {"path", "commit", "branch"}},
      {"restore_to_commit", R"({"path":"REPO","commit":"HEAD"})", {"path", "commit"}},
      {"revert_commit", R"({"path":"REPO","commit":"HEAD"})", {"path", "commit"}},
      {"search_code_introductions",
       R"({"path":"REPO","query":"ours","searchId":"s"})",
       {"path", "query", "searchId"}},
      {"set_commit_note",
       R"({"path":"REPO","commit":"HEAD","note":"n"})",
       {"path", "commit", "note"}},
      {"stage_files", R"({"path":"REPO","files":["important.txt"]})", {"path", "files"}},
      {"start_bisect", R"({"path":"REPO","good":"HEAD~1","bad":"HEAD"})", {"path", "good", "bad"}},
      {"undo_last_commit", R"({"path":"REPO"})", {"path"}},
      {"unstage_files", R"({"path":"REPO","files":["important.txt"]})", {"path", "files"}},
      {"untrack_paths", R"({"path":"REPO","targets":["important.txt"]})", {"path", "targets"}},
      // Branches, tags and stashes.
      {"create_branch",
       R"({"path":"REPO","branch":"b","startPoint":"HEAD"})",
       {"path", "branch", "startPoint"}},
      {"rename_branch",
       R"({"path":"REPO","oldBranch":"a","newBranch":"b"})",
       {"path", "oldBranch", "newBranch"}},
      {"delete_branch", R"({"path":"REPO","branch":"b","force":true})", {"path", "branch"}},
      {"checkout_branch", R"({"path":"REPO","branch":"important.txt"})", {"path", "branch"}},
      {"set_branch_upstream",
       R"({"path":"REPO","branch":"b","upstream":"origin/b"})",
       {"path", "branch", "upstream"}},
      {"create_tag",
       R"({"path":"REPO","name":"v1","target":"HEAD","message":"m"})",
       {"path", "name", "target", "message"}},
      {"delete_tag", R"({"path":"REPO","name":"v1"})", {"path", "name"}},
      {"push_tag",
       R"({"path":"REPO","name":"v1","username":"u","password":"p"})",
       {"path", "name", "username", "password"}},
      {"stash_push",
       R"({"path":"REPO","message":"m","includeUntracked":true,"paths":["important.txt"]})",
       {"path", "message", "paths"}},
      {"stash_apply",
       R"({"path":"REPO","selector":"stash@{0}","hash":"h"})",
       {"path", "selector", "hash"}},
      {"stash_pop",
       R"({"path":"REPO","selector":"stash@{0}","hash":"h"})",
       {"path", "selector", "hash"}},
      {"stash_drop",
       R"({"path":"REPO","selector":"stash@{0}","hash":"h"})",
       {"path", "selector", "hash"}},
      // Remotes and sync.
      {"list_remotes", R"({"path":"REPO"})", {"path"}},
      {"add_remote", R"({"path":"REPO","name":"o","url":"PARENT"})", {"path", "name", "url"}},
      {"update_remote", R"({"path":"REPO","name":"o","url":"PARENT"})", {"path", "name", "url"}},
      {"remove_remote", R"({"path":"REPO","name":"o"})", {"path", "name"}},
      {"get_remote_url", R"({"path":"REPO","remote":"o","push":true})", {"path", "remote"}},
      {"fetch",
       R"({"path":"REPO","username":"u","password":"p","prune":true,"remote":"o"})",
       {"path", "username", "password", "remote"}},
      {"pull",
       R"({"path":"REPO","username":"u","password":"p","strategy":"merge","remote":"o",
           "branch":"b","allowUnrelatedHistories":false})",
       {"path", "username", "password", "strategy", "remote", "branch"}},
      {"push",
       R"({"path":"REPO","username":"u","password":"p","forceWithLease":false,"remote":"o"})",
       {"path", "username", "password", "remote"}},
      {"delete_remote_branch",
       R"({"path":"REPO","remote":"o","branch":"b","username":"u","password":"p"})",
       {"path", "remote", "branch", "username", "password"}},
      {"delete_remote_branches",
       R"({"path":"REPO","remote":"o","branches":["b"],"username":"u","password":"p"})",
       {"path", "remote", "branches", "username", "password"}},
      {"rename_remote_branch",
       R"({"path":"REPO","remote":"o","oldBranch":"a","newBranch":"b","username":"u",
           "password":"p"})",
       {"path", "remote", "oldBranch", "newBranch", "username", "password"}},
      // Rebase and cherry-pick.
      {"list_interactive_rebase_commits", R"({"path":"REPO","base":"HEAD~1"})", {"path", "base"}},
      {"start_interactive_rebase",
       R"({"path":"REPO","base":"HEAD~1","plan":[{"hash":"h","action":"pick"}]})",
       {"path", "base"}},
      {"rebase_branch", R"({"path":"REPO","branch":"b"})", {"path", "branch"}},
      {"rebase_continue", R"({"path":"REPO"})", {"path"}},
      {"rebase_abort", R"({"path":"REPO"})", {"path"}},
      {"cherry_pick_commit", R"({"path":"REPO","commit":"HEAD"})", {"path", "commit"}},
      {"cherry_pick_continue", R"({"path":"REPO"})", {"path"}},
      {"cherry_pick_abort", R"({"path":"REPO"})", {"path"}},
      // Worktrees, submodules and large files.
      {"list_worktrees", R"({"path":"REPO"})", {"path"}},
      {"add_worktree",
       R"({"path":"REPO","worktreePath":"PARENT","branch":"b","newBranch":"n",
           "startPoint":"HEAD"})",
       {"path", "worktreePath", "branch", "newBranch", "startPoint"}},
      {"remove_worktree", R"({"worktreePath":"PARENT","force":true})", {"worktreePath"}},
      {"move_worktree",
       R"({"worktreePath":"PARENT","destination":"PARENT"})",
       {"worktreePath", "destination"}},
      {"lock_worktree", R"({"worktreePath":"PARENT","reason":"r"})", {"worktreePath", "reason"}},
      {"unlock_worktree", R"({"worktreePath":"PARENT"})", {"worktreePath"}},
      {"prune_worktrees", R"({"path":"REPO"})", {"path"}},
      {"repair_worktree", R"({"worktreePath":"PARENT"})", {"worktreePath"}},
      {"list_submodules", R"({"path":"REPO","recursive":true})", {"path"}},
      {"add_submodule",
       R"({"path":"REPO","url":"PARENT","destination":"sub","branch":"b","username":"u",
           "password":"p"})",
       {"path", "url", "destination", "branch", "username", "password"}},
      {"submodule_action",
       R"({"path":"REPO","modulePath":"sub","action":"update","recursive":false,"username":"u",
           "password":"p"})",
       {"path", "modulePath", "action", "username", "password"}},
      {"checkout_submodule_revision",
       R"({"path":"REPO","modulePath":"sub","revision":"HEAD","kind":"commit"})",
       {"path", "modulePath", "revision", "kind"}},
      {"git_lfs_status", R"({"path":"REPO"})", {"path"}},
      {"git_lfs_install", R"({"path":"REPO"})", {"path"}},
      {"git_lfs_track",
       R"({"path":"REPO","pattern":"*.bin","lockable":false})",
       {"path", "pattern"}},
      {"git_lfs_untrack", R"({"path":"REPO","pattern":"*.bin"})", {"path", "pattern"}},
      {"git_lfs_pull",
       R"({"path":"REPO","remote":"o","username":"u","password":"p"})",
       {"path", "remote", "username", "password"}},
      {"git_lfs_prune", R"({"path":"REPO"})", {"path"}},
      // Terminals and external tools.
      {"terminal_open", R"({"id":"t","cwd":"PARENT","cols":80,"rows":24})", {"id", "cwd"}},
      {"terminal_write", R"({"id":"t","data":"x"})", {"id"}},
      {"terminal_resize", R"({"id":"t","cols":1,"rows":1})", {"id"}},
      {"terminal_close", R"({"id":"t"})", {"id"}},
      {"launch_external_tool",
       R"({"path":"REPO","file":"important.txt","command":{"program":"true","args":[]}})",
       {"path", "file"}},
      {"launch_external_diff",
       R"({"path":"REPO","file":"important.txt","command":["true",[]],"scope":"head"})",
       {"path", "file"}},
      {"launch_external_merge",
       R"({"path":"REPO","file":"important.txt","command":["true",[]]})",
       {"path", "file"}},
      {"open_repo_in_explorer", R"({"path":"REPO"})", {"path"}},
      {"open_repository_file", R"({"path":"REPO","file":"important.txt"})", {"path", "file"}},
      {"commit_ai_generate",
       R"({"path":"REPO","notes":"n","provider":"custom","model":"m","apiKey":"k","baseUrl":"b"})",
       {"path", "notes", "provider", "model", "apiKey", "baseUrl"}},
      {"commit_ai_review",
       R"({"path":"REPO","provider":"custom","model":"m","apiKey":"k","baseUrl":"b"})",
       {"path", "provider", "model", "apiKey", "baseUrl"}},
      {"commit_ai_split",
       R"({"path":"REPO","provider":"custom","model":"m","apiKey":"k","baseUrl":"b"})",
       {"path", "provider", "model", "apiKey", "baseUrl"}},
      {"pull_request_ai_generate",
       R"({"path":"REPO","remote":"o","sourceBranch":"s","targetBranch":"t","provider":"custom",)"
       R"("model":"m","apiKey":"k","baseUrl":"b","language":"en"})",
       {"path", "remote", "sourceBranch", "targetBranch", "provider", "model", "apiKey", "baseUrl",
        "language"}},
      // Telemetry: the record's first text (level, span name) carries the NUL.
      {"emit_frontend_log", R"({"log":["info","m",null]})", {"log"}},
      {"emit_frontend_span",
       R"({"span":["get_status","0123456789abcdef0123456789abcdef","0123456789abcdef",1,1,true]})",
       {"span"}},
  };
  return cases;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains `from` is not
  // replaced again: turning "a" into "aa" in "aba" gives "aabaa" and ends. `from` must not be
  // empty, because an empty text is found at every position and the loop would never finish.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// This keeps the NUL test complete as the table grows: a new command fails here, by name, until it
// has a row in nul_cases or is listed as taking no text.
TEST(CommandTable, EveryCommandTakingANameHasANulCase) {
  // Commands whose arguments hold no text at all.
  const std::set<std::string> without_text{"close_splashscreen",      "set_sync_badge",
                                           "take_startup_repository", "take_startup_clone",
                                           "detect_external_tools",   "set_telemetry_enabled"};
  std::set<std::string> covered;
  for (const NulCase& c : nul_cases()) covered.insert(c.command);
  // The comparison goes from the table to the rows. It asks only whether a command has a row, not
  // whether the row lists all of its names, so a new argument of an old command has to be added to
  // `keys` by hand.
  for (const CommandEntry& entry : command_table()) {
    const std::string name(entry.name);
    EXPECT_TRUE(covered.contains(name) || without_text.contains(name)) << name;
  }
}

// The case of the data loss: "important.txt\0x" named important.txt when the
// file was written. A NUL byte in any name is refused before anything is
// read, written or run: no git starts, no file changes.
TEST(CommandTable, NulByteInAnyNameIsRefusedBeforeAnythingRuns) {
  auto repo = test::make_merge_conflict("important.txt", {"base\n", "ours\n", "theirs\n"});
  test::TempDir parent;
  // The log has a directory of its own: inside the repository it would upset the snapshot, and
  // inside `parent` the check that nothing was created there.
  test::TempDir runs;
  const std::string run_log = runs.join("runs.log");
  // Taken after the merge has stopped and before any command is called. The walk includes .git, so
  // a changed index, ref or configuration counts as a change just like a changed file.
  const auto repo_before = snapshot(repo.path());
  // A git that does no work: it appends its arguments to the log and fails. The log file comes
  // into being with the first run, so its mere existence proves that some command started git, and
  // its content tells which arguments it used.
  test::StandInProgram git("git", "echo \"$*\" >> '" + run_log + "'\nexit 1\n",
                           {.first_on_path = true});
  CommandHarness harness;
  for (const NulCase& c : nul_cases()) {
    // The quotes belong to the placeholder, for two reasons: only a value that is exactly REPO is
    // replaced, and the dumped path brings its own quotes along with any escapes it needs.
    std::string text = replace_all(c.args, "\"REPO\"", Json(repo.path()).dump());
    text = replace_all(text, "\"PARENT\"", Json(parent.path()).dump());
    const Json base = Json::parse(text);
    // Every key starts from a fresh copy of the good arguments, so there is one NUL byte at a time
    // and the key named in the error can only be the one just spoiled.
    for (const char* key : c.keys) {
      SCOPED_TRACE(std::string(c.command) + " " + key);
      Json args = base;
      // at() throws for a key that the row does not have. With [] a misspelt key would be added
      // quietly as null, and the mistake would be harder to trace.
      Json& value = args.at(key);
      if (value.is_array()) {
        // The length 2 is needed: built from the literal alone, the string would end at the NUL
        // and nothing would be added. "important.txt" grows from 13 to 15 bytes, yet code that
        // treats it as a C string still sees the 13-byte name of the real file. In an array the
        // first element stands for all.
        value[0] = value[0].get<std::string>() + std::string("\0x", 2);
      } else {
        value = value.get<std::string>() + std::string("\0x", 2);
      }
      auto answer = harness.call(c.command, args);
      // This one stops the test instead of going on, because the checks below read the error,
      // which only a refused call has.
      ASSERT_FALSE(answer.has_value()) << *answer;
      // rfind with position 0 can match only at the very start, so this is a test for the prefix.
      // Together with the ending checked below, it pins the argument, the command and the reason,
      // and leaves open how the refused value itself is printed in between.
      EXPECT_EQ(answer.error().rfind("invalid args `" + std::string(key) + "` for command `" +
                                         c.command + "`: invalid value: string ",
                                     0),
                0u)
          << answer.error();
      EXPECT_TRUE(answer.error().ends_with("expected a string without NUL bytes"))
          << answer.error();
      // Looked at after every call and not once at the end, so that the trace names the first
      // command and key that let git start.
      EXPECT_FALSE(test::path_exists(run_log)) << test::read_file(run_log);
    }
  }
  // One comparison after all the calls is enough to catch a change, though it does not say which
  // command made it.
  EXPECT_EQ(snapshot(repo.path()), repo_before);
  // `parent` is the directory that the rows for cloning, creating a repository and adding a
  // worktree name as their target; anything in it means that one of them began its work.
  EXPECT_TRUE(fs::is_empty(parent.path()));
}

// A repository with a history worth reading: a text file whose content has a
// blank line, a file under a non-ASCII name, a branch and a tag with commas,
// a note, a stash, a signed commit on top, and changes staged and not (to
// one file only: blame dates uncommitted lines with the time of the run).
// Dates are fixed so relative dates read the same on every run.
TestRepo make_history_repo() {
  // Set before the first commit, because git takes both dates from the environment each time it
  // runs. The object lives to the end of the function, so the commits, the note and the stash
  // below all fall under it.
  test::ScopedEnv dates;
  dates.set("GIT_AUTHOR_DATE", "2020-01-01T00:00:00Z")
      .set("GIT_COMMITTER_DATE", "2020-01-01T00:00:00Z");
  auto repo = test::make_repo();
  const std::string& path = repo.path();
  // The read cases count back from the signed commit that ends up on top, so "first" is HEAD~4,
  // "second" HEAD~3, "third" HEAD~2 and "fourth" HEAD~1. compare_file_to_parent relies on this: it
  // takes important.txt at HEAD~2, a commit that changed it. Another commit in this list would
  // shift those numbers.
  test::commit_file(path, "important.txt", "one\n\nkeep\n", "first");
  // The bytes are the UTF-8 form of two accented letters, one for the directory and one for the
  // file. Git escapes such names in its output unless told otherwise, so core.quotePath has
  // something to act on. The read cases write the same name with JSON escapes.
  test::commit_file(path, "\xc3\xa9/\xc3\xbc.txt", "alpha\n", "second");
  test::commit_file(path, "important.txt", "one\n\nkeep\ntwo\n", "third");
  test::commit_file(path, "\xc3\xa9/\xc3\xbc.txt", "alpha\nbeta\n", "fourth");
  // A comma is legal in the name of a branch or tag, but a reader that splits a list of refs at
  // commas would find two names here in place of one.
  test::run_git_in(path, {"branch", "a,b"});
  test::run_git_in(path, {"tag", "v1,v2"});
  test::run_git_in(path, {"notes", "add", "-m", "a note", "HEAD~1"});
  // update-ref moves main to the signed commit without touching the index or the files. The
  // signature is there for log.showSignature, which has nothing to add to a history without signed
  // commits.
  test::run_git_in(path, {"update-ref", "refs/heads/main", test::write_signed_commit(path)});
  test::write_file(path, "important.txt", "one\n\nkeep\ntwo\nstashed\n");
  // The stash takes the line "stashed" away again and puts the file back as committed, so the next
  // edits start from a clean state.
  test::run_git_in(path, {"stash", "push", "-m", "kept"});
  // Two rounds of edits leave three versions of the file: the commit, the index and the working
  // tree. The staged patch turns "keep" into "kept" and adds "three"; the unstaged one adds only
  // "four". The blank second line is next to the changed one and so appears as context, which is
  // what diff.suppressBlankEmpty alters.
  test::write_file(path, "important.txt", "one\n\nkept\ntwo\nthree\n");
  test::run_git_in(path, {"add", "important.txt"});
  test::write_file(path, "important.txt", "one\n\nkept\ntwo\nthree\nfour\n");
  return repo;
}

// The local configuration a hostile or merely unusual repository may carry:
// everything here would change git's text if it were let through, and the
// monitor program swallows whatever it finds on its standard input.
void set_hostile_config(const std::string& repo, const test::TempDir& tools) {
  // Each tool leaves a trace that cannot be overlooked: a diff replaced by one word, text in
  // capitals, lines that begin with PAGED. If one of them gets to run for a command under test,
  // the answer differs from the plain one instead of being subtly wrong.
  test::write_file(tools.path(), "external", "#!/bin/sh\necho EXTERNAL\n");
  test::write_file(tools.path(), "shout", "#!/bin/sh\ntr a-z A-Z < \"$1\"\n");
  test::write_file(tools.path(), "monitor", "#!/bin/sh\ncat > /dev/null\nexit 1\n");
  test::write_file(tools.path(), "pager", "#!/bin/sh\nsed s/^/PAGED/\n");
  // Git starts these files as programs, so they need the right to execute; write_file is only
  // given a name and the content.
  for (const char* tool : {"external", "shout", "monitor", "pager"})
    fs::permissions(tools.join(tool), fs::perms::owner_all);
  // The textconv setting below does nothing until a path is assigned to the driver "shout", and
  // this line does that for all .txt files. The file lies inside .git, so it does not turn up as
  // an untracked file and change the status by itself.
  test::write_file(repo, ".git/info/attributes", "*.txt diff=shout\n");
  // Several of these aim at text that a parser leans on. With diff.noprefix, for example, the
  // header "diff --git a/x b/x" becomes "diff --git x x", and with color.ui set to "always" colour
  // codes are written even when the output goes to a pipe. A command that passes has to override
  // or avoid the setting.
  const std::vector<std::pair<std::string, std::string>> settings{
      {"color.ui", "always"},
      {"diff.noprefix", "true"},
      {"diff.mnemonicPrefix", "true"},
      {"diff.suppressBlankEmpty", "true"},
      {"diff.external", tools.join("external")},
      {"diff.shout.textconv", tools.join("shout")},
      {"log.showSignature", "true"},
      {"core.pager", tools.join("pager")},
      {"core.quotePath", "false"},
      {"core.fsmonitor", tools.join("monitor")},
  };
  // Written with the real git into the repository's own configuration, the level that travels with
  // a repository directory when it is copied.
  for (const auto& [key, value] : settings) test::run_git_in(repo, {"config", key, value});
}

// A command that only reads. Each case runs twice on the same repository, so one that changed
// something could alter the second answer with no help from the configuration.
struct ReadCase {
  const char* command;
  const char* args;  // "REPO" stands for the repository
};

// The expected answers are not written down: the test asks everything once before the
// configuration is changed and once after, and requires the same text. It therefore proves that
// the answers do not depend on these settings, not that they are right.
TEST(CommandTable, ReadAnswersIgnoreTheRepositorysConfiguration) {
  // Some commands appear more than once because their arguments lead to different output: the
  // staged and the unstaged patch, the history of a file and of a directory, a query of one line
  // and one that spans two. A new command that reads from git belongs in this list.
  const std::vector<ReadCase> cases{
      {"get_status", R"({"path":"REPO"})"},
      {"open_repository", R"({"path":"REPO"})"},
      {"open_repository_bundle", R"({"path":"REPO"})"},
      {"list_repository_files", R"({"path":"REPO"})"},
      {"list_branches", R"({"path":"REPO"})"},
      {"list_tags", R"({"path":"REPO"})"},
      {"list_stashes", R"({"path":"REPO"})"},
      {"list_reflog", R"({"path":"REPO"})"},
      {"list_commits", R"({"path":"REPO"})"},
      {"last_commit_message", R"({"path":"REPO"})"},
      {"get_bisect_state", R"({"path":"REPO"})"},
      {"get_commit_note", R"({"path":"REPO","commit":"HEAD~1"})"},
      {"get_file_blame", R"({"path":"REPO","file":"\u00e9/\u00fc.txt"})"},
      {"get_file_patch", R"({"path":"REPO","file":"important.txt","staged":false})"},
      {"get_file_patch", R"({"path":"REPO","file":"important.txt","staged":true})"},
      {"get_file_restore_patch", R"({"path":"REPO","commit":"HEAD~3","file":"important.txt"})"},
      {"compare_commits", R"({"path":"REPO","from":"HEAD~4","to":"HEAD"})"},
      {"compare_file_to_head", R"({"path":"REPO","commit":"HEAD~3","file":"\u00e9/\u00fc.txt"})"},
      {"compare_file_to_parent", R"({"path":"REPO","commit":"HEAD~2","file":"important.txt"})"},
      {"diff_file_against_working_tree",
       R"({"path":"REPO","commit":"HEAD~4","file":"important.txt"})"},
      {"list_file_history", R"({"path":"REPO","file":"important.txt"})"},
      {"list_file_history", R"({"path":"REPO","file":"\u00e9"})"},
      {"search_code_introductions", R"({"path":"REPO","query":"two"})"},
      {"search_code_introductions", R"({"path":"REPO","query":"alpha\nbeta"})"},
  };
  auto repo = make_history_repo();
  // read_conflict needs a file with unmerged versions, which the history repository does not have,
  // so it gets a repository of its own.
  auto conflict = test::make_merge_conflict("clash.txt", {"base\n", "ours\n", "theirs\n"});
  CommandHarness harness;
  // Answers as text, so a difference shows as one.
  auto answer_all = [&] {
    std::vector<std::string> answers;
    for (const ReadCase& c : cases) {
      const std::string args = replace_all(c.args, "\"REPO\"", Json(repo.path()).dump());
      Answer answer = harness.call(c.command, Json::parse(args));
      // A failure is kept as text and not reported at once, so both rounds give lists of the same
      // length and the answers can be compared by position.
      answers.push_back(answer ? *answer : "error: " + answer.error());
    }
    // Added after the loop, so the answer for read_conflict always has the index cases.size(). The
    // trace at the end of the test depends on that position.
    Answer answer =
        harness.call("read_conflict", {{"path", conflict.path()}, {"file", "clash.txt"}});
    answers.push_back(answer ? *answer : "error: " + answer.error());
    return answers;
  };
  // This round has to come before set_hostile_config. Nothing undoes the configuration afterwards,
  // so a later plain round would only compare the configured answers with themselves.
  const std::vector<std::string> plain = answer_all();
  // Kept outside both repositories, so the scripts do not show up as untracked files, and alive
  // until the end, because the configuration names them by path while the second round runs.
  test::TempDir tools;
  set_hostile_config(repo.path(), tools);
  set_hostile_config(conflict.path(), tools);
  const std::vector<std::string> configured = answer_all();
  for (std::size_t index = 0; index < plain.size(); ++index) {
    // There is one answer more than there are cases. The index is tested first so that the last
    // one, read_conflict, does not read past the end of `cases`.
    SCOPED_TRACE(index < cases.size() ? std::string(cases[index].command) + " " + cases[index].args
                                      : std::string("read_conflict"));
    // Two equal errors would also pass the comparison below. Requiring the plain answer to be a
    // success makes sure that something was actually read.
    EXPECT_FALSE(plain[index].starts_with("error: ")) << plain[index];
    EXPECT_EQ(configured[index], plain[index]);
  }
}

}  // namespace
}  // namespace quarn
