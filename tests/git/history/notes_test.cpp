// Commit notes: reading, writing and deleting on real repositories, and the
// sync with bare remotes (the authenticated remote is in notes_auth_test).
#include "git/history/notes.h"

#include <gtest/gtest.h>

#include <string>

#include "git/refs/remote_names.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::commit_file;
using test::invoke_command;
using test::make_bare_repo;
using test::make_repo_with_commit;
using test::rev_parse;
using test::run_git_in;
using test::try_git_in;

// Runs a command by name with JSON arguments, so argument decoding is tested along with the notes
// code; a failure comes back as the error text.
std::expected<Json, std::string> call(std::string_view command, Json args) {
  return invoke_command(command, args);
}

// Asks git for the stored note, including its final line break. get_commit_note removes that one,
// so the two together show what is stored and what is returned.
std::string note_blob_text(const std::string& dir, const std::string& commit) {
  return run_git_in(dir, {"notes", "--ref", "refs/notes/commits", "show", commit});
}

// One trailing \n goes, together with a \r directly before it: "a\r\n" gives "a", while "a\n\n"
// keeps its first break and a lone "\r" stays.
TEST(NoteLineEnding, RemovesOneLineEndingOnly) {
  EXPECT_EQ(strip_note_line_ending("a\nb\nc\n"), "a\nb\nc");
  EXPECT_EQ(strip_note_line_ending("a\r\n"), "a");
  EXPECT_EQ(strip_note_line_ending("a\r"), "a\r");
  EXPECT_EQ(strip_note_line_ending("a\n\n"), "a\n");
  EXPECT_EQ(strip_note_line_ending(""), "");
}

TEST(CommitNotes, WriteReadReplaceAndDelete) {
  auto repo = make_repo_with_commit();
  Json target{{"path", repo.path()}, {"commit", "HEAD"}};
  EXPECT_EQ(call("get_commit_note", target).value(), nullptr);

  Json write = target;
  write["note"] = "  first line\nsecond  ";
  ASSERT_EQ(call("set_commit_note", write).value(), nullptr);
  // The text reaches git untrimmed; git itself drops blanks at line ends.
  EXPECT_EQ(note_blob_text(repo.path(), "HEAD"), "  first line\nsecond\n");
  EXPECT_EQ(call("get_commit_note", target).value(), "  first line\nsecond");

  write["note"] = "replaced";
  ASSERT_TRUE(call("set_commit_note", write).has_value());
  EXPECT_EQ(call("get_commit_note", target).value(), "replaced");

  ASSERT_EQ(call("delete_commit_note", target).value(), nullptr);
  EXPECT_EQ(call("get_commit_note", target).value(), nullptr);
  // Deleting again is not an error.
  EXPECT_EQ(call("delete_commit_note", target).value(), nullptr);
}

TEST(CommitNotes, ReadsBlobsWithTheirLineEndings) {
  auto repo = make_repo_with_commit();
  std::string head = rev_parse(repo.path());
  struct Case {
    std::string blob;
    // Empty means the read must fail: the byte 0xFF never occurs in UTF-8, and the reader refuses
    // such a note instead of repairing it.
    std::optional<std::string> read;
  } cases[] = {
      {"one\ntwo\nthree\n", "one\ntwo\nthree"},
      {"crlf\r\n", "crlf"},
      {"cr only\r", "cr only\r"},
      {"bad \xff byte", std::nullopt},
  };
  for (const Case& c : cases) {
    test::write_file(repo.path(), "blob.txt", c.blob);
    // The blob is written directly and attached with -C, which takes it byte for byte; a note
    // passed with -m would have its line ends tidied first.
    std::string blob = run_git_in(repo.path(), {"hash-object", "-w", "blob.txt"});
    // hash-object ends its output with a line break, which would spoil the object name passed to
    // -C.
    blob.pop_back();
    // All cases annotate the same commit, so -f is needed from the second one on.
    run_git_in(repo.path(), {"notes", "add", "-f", "-C", blob, head});
    auto note = call("get_commit_note", {{"path", repo.path()}, {"commit", head.substr(0, 9)}});
    if (c.read) {
      ASSERT_TRUE(note.has_value()) << note.error();
      EXPECT_EQ(*note, *c.read);
    } else {
      ASSERT_FALSE(note.has_value());
      EXPECT_EQ(note.error(), "Commit note is not valid UTF-8 text.");
    }
  }
}

TEST(CommitNotes, RefusesEmptyAndOversizedNotesAfterTheCommit) {
  auto repo = make_repo_with_commit();
  struct Case {
    std::string commit;
    std::string note;
    std::string message;
  } cases[] = {
      {"HEAD", " \n\t\n", "Commit note must not be empty. Use Delete to remove it."},
      {"HEAD", std::string(262'145, 'x'), "Commit note is too large (maximum 256 KiB)."},
      {"HEAD",
       [] {
         std::string text;
         // Three bytes each, so 300,000 bytes in 100,000 characters: the limit of 262,144 counts
         // bytes, not characters.
         for (int i = 0; i < 100'000; ++i) text += "\xE2\x82\xAC";
         return text;
       }(),
       "Commit note is too large (maximum 256 KiB)."},
  };
  // Large notes do not fit one command-line argument of quarn-invoke.
  for (const Case& c : cases) {
    auto answer = write_commit_note(repo.path(), c.commit, c.note);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), c.message);
  }
  // Both the commit and the note are bad here; the commit error wins, so the commit is looked up
  // before the note is checked.
  auto missing = call("set_commit_note", {{"path", repo.path()}, {"commit", "nope"}, {"note", ""}});
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with("Could not find commit")) << missing.error();
  // Exactly 256 * 1024 bytes is still allowed, one byte more was refused above. The read returns
  // the same length because the line break git adds is removed.
  EXPECT_TRUE(write_commit_note(repo.path(), "HEAD", std::string(262'144, 'y')).has_value());
  EXPECT_EQ(read_commit_note(repo.path(), "HEAD")->value().size(), 262'144u);
}

// The local commit is pushed to main of the bare remote, so a clone of it knows the commit that
// the notes are attached to.
struct SyncedPair {
  test::TestRepo remote = make_bare_repo();
  test::TestRepo local = make_repo_with_commit();
  std::string head;
  SyncedPair() {
    run_git_in(local.path(), {"remote", "add", "origin", remote.path()});
    run_git_in(local.path(), {"push", "-q", "origin", "main"});
    head = rev_parse(local.path());
  }
};

TEST(CommitNotesSync, PushesAndFetchesThroughABareRemote) {
  SyncedPair pair;
  Json push{{"path", pair.local.path()}, {"remote", " origin "}};
  auto nothing = call("push_commit_notes", push);
  ASSERT_FALSE(nothing.has_value());
  EXPECT_EQ(nothing.error(), "There are no local commit notes to push.");

  // A clone copies branches and tags but not refs/notes, so this side starts without notes.
  auto other = test::clone_repo(pair.remote.path());
  auto empty_fetch = call("fetch_commit_notes", {{"path", other.path()}, {"remote", "origin"}});
  ASSERT_FALSE(empty_fetch.has_value());
  EXPECT_EQ(empty_fetch.error(), "Remote 'origin' does not contain commit notes yet.");
  EXPECT_NE(try_git_in(other.path(), {"rev-parse", "--verify", "refs/pelvark/notes-sync"}).first,
            0);

  run_git_in(pair.local.path(), {"notes", "add", "-m", "b line\na line", pair.head});
  ASSERT_EQ(call("push_commit_notes", push).value(), nullptr);

  // A stale sync ref is replaced, then removed.
  run_git_in(other.path(), {"update-ref", "refs/pelvark/notes-sync", pair.head});
  ASSERT_EQ(call("fetch_commit_notes",
                 {{"path", other.path()}, {"remote", "origin"}, {"username", ""}, {"password", ""}})
                .value(),
            nullptr);
  // With no notes of its own, this side takes over the remote's notes commit unchanged, so the ids
  // match.
  EXPECT_EQ(rev_parse(other.path(), "refs/notes/commits"),
            rev_parse(pair.remote.path(), "refs/notes/commits"));
  EXPECT_NE(try_git_in(other.path(), {"rev-parse", "--verify", "refs/pelvark/notes-sync"}).first,
            0);

  // Both sides annotate the same commit: one note with the sorted, unique lines.
  run_git_in(other.path(), {"notes", "add", "-f", "-m", "c line\na line", pair.head});
  // This drops "a line" here, while the other side dropped "b line". The merge joins the two
  // current texts, so both lines survive: a line missing on one side is not treated as deleted.
  run_git_in(pair.local.path(), {"notes", "add", "-f", "-m", "b line\nz line", pair.head});
  ASSERT_EQ(call("push_commit_notes", push).value(), nullptr);
  ASSERT_EQ(call("fetch_commit_notes", {{"path", other.path()}, {"remote", "origin"}}).value(),
            nullptr);
  EXPECT_EQ(note_blob_text(other.path(), pair.head), "a line\nb line\nc line\nz line\n");

  // The local side lacks the merged notes now: a push is refused, not forced.
  run_git_in(other.path(), {"push", "-q", "origin", "refs/notes/commits:refs/notes/commits"});
  // The remote now holds the merged notes, which this side has not fetched, so its new notes
  // commit is no descendant of them and git rejects the push as not a fast-forward.
  run_git_in(pair.local.path(), {"notes", "add", "-f", "-m", "diverged", pair.head});
  auto refused = call("push_commit_notes", push);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("Git command failed: ")) << refused.error();
}

TEST(CommitNotesSync, ChecksTheRemoteName) {
  SyncedPair pair;
  // A leading dash could be read as an option. Blanks inside the name are refused too, including
  // the no-break space C2 A0; the literal is split there because a following b would count as
  // another hex digit.
  for (std::string name : {"", "  ", "-x", "my remote",
                           "a\xC2\xA0"
                           "b"}) {
    auto answer = call("fetch_commit_notes", {{"path", pair.local.path()}, {"remote", name}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "Invalid remote name.") << name;
  }
  auto missing = call("push_commit_notes", {{"path", pair.local.path()}, {"remote", " upstream "}});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "Remote 'upstream' was not found.");
  // The last argument tells which state is required: false wants a free name, true an existing
  // remote, and success returns the trimmed name.
  EXPECT_EQ(validate_remote_name(pair.local.path(), "origin", false).error(),
            "Remote 'origin' already exists.");
  EXPECT_EQ(validate_remote_name(pair.local.path(), "\torigin\n", true).value(), "origin");
}

}  // namespace
}  // namespace quarn
