/*
 * Checks that credentials are loaded, saved and deleted correctly through the system keychain, and
 * that failures are told apart from "nothing stored". The first tests run quarn-invoke with a
 * scripted secret-tool on PATH, which fixes the helper's output and exit status and records what
 * it was given. The Keyring tests use a real Secret Service instead, once through secret-tool and
 * once through the built-in client, and cross over between the two. In both groups answer() turns
 * a run into one string, so success and error are compared the same way. Stored records are JSON
 * text, and reading them back is also tested directly.
 */
#include "keyring/credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include "core/process.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/keyring_session.h"
#include "support/quarn_invoke.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

using test::TempDir;
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A stand-in secret-tool first on PATH: it logs its arguments (per
// subcommand) and standard input, then prints and exits as the STUB_*
// variables say; "search" answers as the STUB_SEARCH_* ones say (by default
// that nothing is stored).
class SecretToolStub {
 public:
  // Arguments are logged with a `|` after each, so spaces and empty arguments stay visible. `%b`
  // expands backslash escapes, which is why the tables write "\\n" for a line break and "\\0377"
  // for a single byte. "search" exits before the `cat`, so it leaves the logged input of the other
  // subcommands alone.
  SecretToolStub()
      : tool_("secret-tool",
              "printf '%s|' \"$@\" > \"$STUB_LOG.$1.args\"\n"
              "if [ \"$1\" = search ]; then\n"
              "  printf '%b' \"$STUB_SEARCH_STDOUT\"\n"
              "  printf '%b' \"$STUB_SEARCH_STDERR\" >&2\n"
              "  exit \"${STUB_SEARCH_EXIT:-0}\"\n"
              "fi\n"
              "cat > \"$STUB_LOG.stdin\"\n"
              "printf '%b' \"$STUB_STDOUT\"\n"
              "printf '%b' \"$STUB_STDERR\" >&2\n"
              "exit \"${STUB_EXIT:-0}\"\n") {}
  // Leaves the STUB_SEARCH_* variables out, so "search" prints nothing and exits 0.
  Env env(const std::string& stdout_text, const std::string& stderr_text, int exit_code) const {
    return {{"PATH", tool_.path_with_it_first()},
            {"STUB_LOG", dir_.join("log")},
            {"STUB_STDOUT", stdout_text},
            {"STUB_STDERR", stderr_text},
            {"STUB_EXIT", std::to_string(exit_code)}};
  }
  // The same, with what "search" answers.
  Env env(const std::string& stdout_text, const std::string& stderr_text, int exit_code,
          const std::string& search_stdout, const std::string& search_stderr,
          int search_exit) const {
    Env result = env(stdout_text, stderr_text, exit_code);
    result.insert(result.end(), {{"STUB_SEARCH_STDOUT", search_stdout},
                                 {"STUB_SEARCH_STDERR", search_stderr},
                                 {"STUB_SEARCH_EXIT", std::to_string(search_exit)}});
    return result;
  }
  // The log is overwritten by each call, so this gives the arguments of the latest run of that
  // subcommand.
  std::string args(const std::string& subcommand) const {
    return test::read_file(dir_.join("log." + subcommand + ".args"));
  }
  std::string input() const { return test::read_file(dir_.join("log.stdin")); }
  std::string path(const std::string& name) const { return dir_.join(name); }

 private:
  test::StandInProgram tool_;
  TempDir dir_;
};

// A failed run becomes "ERR " plus its error output, so tables need one expected string whatever
// the outcome.
std::string answer(const test::InvokeResult& result) {
  // The helper drops the one line break quarn-invoke ends its output with.
  return (result.exit_code == 0 ? result.out : "ERR " + result.err) + "\n";
}

TEST(CredLoad, ThroughSecretTool) {
  SecretToolStub stub;
  struct Case {
    std::string stdout_text;
    std::string stderr_text;
    int exit_code;
    std::string expected;
  };
  // Exit status 1 with no output means nothing is stored and gives null; with a message, or with
  // another status, it is a failure. Helper messages are trimmed, so two spaces count as no
  // message and the sentence ends in a full stop. Columns count up to where the fault is noticed:
  // `{"username":"u"}` is 16 characters long, so the missing password is reported at its closing
  // brace, column 16. The byte after "ab" is at index 2 and isn't UTF-8.
  const Case cases[] = {
      {R"({"username":"u","password":"p","mode":"token"}\r\n)", "", 0,
       "{\"username\":\"u\",\"password\":\"p\",\"mode\":\"token\"}\n"},
      {R"(["u","p",null])", "", 0, "{\"username\":\"u\",\"password\":\"p\"}\n"},
      {"", "", 1, "null\n"},
      {"", "boom\\n", 1, "ERR System keychain lookup failed: boom\n"},
      {"", "  ", 3, "ERR System keychain lookup failed.\n"},
      {"plain text", "", 0,
       "ERR Stored credentials unreadable: expected value at line 1 column 1\n"},
      {R"({"username":"u"})", "", 0,
       "ERR Stored credentials unreadable: missing field `password` at line 1 column 16\n"},
      {R"({"username":"a","username":"b","password":"c"})", "", 0,
       "ERR Stored credentials unreadable: duplicate field `username` at line 1 column 26\n"},
      {R"({"username":1,"password":"c"})", "", 0,
       "ERR Stored credentials unreadable: invalid type: integer `1`, expected a string at line "
       "1 column 13\n"},
      {"ab\\0377", "", 0,
       "ERR System keychain returned unreadable data: invalid utf-8 sequence of 1 bytes from "
       "index 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stdout_text);
    auto result = test::run_quarn_invoke("cred_load", R"({"key":" host/org "})",
                                         stub.env(c.stdout_text, c.stderr_text, c.exit_code));
    EXPECT_EQ(answer(result), c.expected);
  }
  // The key goes to secret-tool unchanged, after the end of its options.
  EXPECT_EQ(stub.args("lookup"), "lookup|--|service|wobry_pel_vark|username| host/org |");
}

TEST(CredSave, ThroughSecretTool) {
  SecretToolStub stub;
  // Only the exact text "token" is kept. Another spelling, null or no mode at all is stored as
  // "credentials".
  const std::pair<std::string, std::string> modes[] = {
      {R"(,"mode":"token")", "\"mode\":\"token\""},
      {R"(,"mode":"Token")", "\"mode\":\"credentials\""},
      {R"(,"mode":null)", "\"mode\":\"credentials\""},
      {"", "\"mode\":\"credentials\""},
  };
  for (const auto& [mode, stored] : modes) {
    // The raw string holds JSON escapes: the password contains a real line break and a `$`. The
    // checks below show that the record is escaped again as JSON, that no shell expands `$x`, and
    // that no line break follows the closing brace.
    auto result = test::run_quarn_invoke(
        "cred_save", R"({"key":"k","username":"ü \"q\"","password":"p\n$x")" + mode + "}",
        stub.env("", "", 0));
    EXPECT_EQ(answer(result), "null\n");
    EXPECT_EQ(stub.input(),
              "{\"username\":\"ü \\\"q\\\"\",\"password\":\"p\\n$x\"," + stored + "}");
  }
  // The secret goes through standard input and must not appear here, since other processes can
  // often read a program's arguments.
  EXPECT_EQ(stub.args("store"),
            "store|--label=Quarn credentials|--|service|wobry_pel_vark|username|k|");
  const std::string args = R"({"key":"k","username":"u","password":"p"})";
  // For a save, exit status 1 is a failure like any other; it has no "nothing stored" meaning as
  // it has for a load.
  EXPECT_EQ(answer(test::run_quarn_invoke("cred_save", args, stub.env("", "nope\\n", 1))),
            "ERR Saving to the system keychain failed: nope\n");
  EXPECT_EQ(answer(test::run_quarn_invoke("cred_save", args, stub.env("", "", 5))),
            "ERR Saving to the system keychain failed.\n");
}

TEST(CredSave, HelperThatStopsReadingIsAnError) {
  // The script exits 0, so the status alone would look like success; the failed write has to
  // decide the result. It must also surface as an error and not end quarn-invoke through SIGPIPE.
  test::StandInProgram tool("secret-tool", "exec 0<&-\nexit 0");
  // More than a pipe holds, so the write is still going when the helper
  // closes its input.
  std::string password(100000, 'x');
  auto result = test::run_quarn_invoke(
      "cred_save", R"({"key":"k","username":"u","password":")" + password + "\"}",
      {{"PATH", tool.path_with_it_first()}});
  EXPECT_EQ(answer(result),
            "ERR Could not pass credentials to the system keychain: Broken pipe (os error 32)\n");
}

TEST(CredDelete, ThroughSecretTool) {
  SecretToolStub stub;
  const std::string args = R"({"key":"k"})";
  const std::string failed = "ERR Deleting from the system keychain failed";
  struct Case {
    const char* name;
    Env env;
    std::string expected;
  };
  // Sample "search" output; any item listed there means that the credential still exists.
  const std::string stored = "[/1]\\nlabel = Quarn credentials\\n";
  // The exit status of "clear" can't be taken at its word. A silent status 1 is success only if
  // "search" then finds nothing, and even status 0 fails while the item is still listed. Status 2
  // fails although the default "search" reports nothing stored. Output on stderr is ignored when
  // the deletion succeeded, as with "gone".
  const Case cases[] = {
      {"deleted", stub.env("", "gone\\n", 0), "null\n"},
      {"nothing_was_stored", stub.env("", "", 1), "null\n"},
      {"helper_failed", stub.env("", "bad\\n", 2), failed + ": bad\n"},
      {"helper_failed_silently", stub.env("", "", 2), failed + ".\n"},
      // A locked keyring: clear exits 1 without a word and deletes nothing.
      {"locked_item_stays", stub.env("", "", 1, stored, "", 0),
       failed + ": the item is still stored (the keyring may be locked)\n"},
      {"success_claimed_but_item_stays", stub.env("", "", 0, stored, "", 0),
       failed + ": the item is still stored (the keyring may be locked)\n"},
      // No session bus: exit status 1 with a message is no deletion.
      {"no_session_bus",
       stub.env("", "secret-tool: Cannot autolaunch D-Bus\\n", 1, "",
                "secret-tool: Cannot autolaunch D-Bus\\n", 1),
       failed + ": secret-tool: Cannot autolaunch D-Bus\n"},
      {"search_fails_after_silent_clear", stub.env("", "", 1, "", "no bus\\n", 1),
       failed + ": no bus\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer(test::run_quarn_invoke("cred_delete", args, c.env)), c.expected);
  }
  EXPECT_EQ(stub.args("clear"), "clear|--|service|wobry_pel_vark|username|k|");
  // Found without unlocking anything (no prompt), locked items included.
  EXPECT_EQ(stub.args("search"), "search|--all|--|service|wobry_pel_vark|username|k|");
}

TEST(CredCommands, HelperThatCannotStart) {
  // Mode 0644 makes the file present but not executable. PATH holds just its directory, so no
  // installed secret-tool can be picked up. A helper that is there but can't start is an error,
  // and does not lead to the built-in client.
  test::StandInProgram tool("secret-tool", "", {.mode = 0644});
  const std::string expected =
      "ERR Could not start the system keychain helper: Permission denied (os error 13)\n";
  Env env{{"PATH", tool.directory()}};
  EXPECT_EQ(answer(test::run_quarn_invoke("cred_load", R"({"key":"k"})", env)), expected);
  EXPECT_EQ(answer(test::run_quarn_invoke("cred_save",
                                          R"({"key":"k","username":"u","password":"p"})", env)),
            expected);
  EXPECT_EQ(answer(test::run_quarn_invoke("cred_delete", R"({"key":"k"})", env)), expected);
}

TEST(CredCommands, ArgumentErrors) {
  struct Case {
    const char* command;
    const char* args;
    const char* message;
  };
  // No stub is needed, because these calls end while their arguments are being read. A missing key
  // and a key of the wrong type give different messages; null is refused for `key`, though `mode`
  // accepts it.
  const Case cases[] = {
      {"cred_load", "{}",
       "invalid args `key` for command `cred_load`: command cred_load missing required key key"},
      {"cred_save", R"({"key":"k","username":"u"})",
       "invalid args `password` for command `cred_save`: command cred_save missing required key "
       "password"},
      {"cred_save", R"({"key":"k","username":"u","password":"p","mode":1})",
       "invalid args `mode` for command `cred_save`: invalid type: integer `1`, expected a "
       "string"},
      {"cred_delete", R"({"key":null})",
       "invalid args `key` for command `cred_delete`: invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(test::run_quarn_invoke(c.command, c.args)),
              "ERR " + std::string(c.message) + "\n");
  }
}

TEST(CredCommands, OperationsRunOneAtATime) {
  TempDir dir;
  // The pause between the two log lines leaves time for an overlap, which would show as two
  // "start" lines in a row. `cat` drains the record so that the save doesn't fail with a broken
  // pipe. The harness call takes no environment, hence the option that puts the tool first on
  // PATH.
  test::StandInProgram tool("secret-tool",
                            "echo start >> '" + dir.join("log") +
                                "'\ncat >/dev/null\nsleep 0.3\necho end >> '" + dir.join("log") +
                                "'",
                            {.first_on_path = true});
  test::CommandHarness harness;
  auto save = [&](const char* key) {
    EXPECT_EQ(harness.call("cred_save", {{"key", key}, {"username", "u"}, {"password", "p"}}),
              Answer("null"));
  };
  // Both threads use the same harness, so their calls compete within one process.
  std::thread first(save, "a");
  std::thread second(save, "b");
  first.join();
  second.join();
  EXPECT_EQ(test::read_file(dir.join("log")), "start\nend\nstart\nend\n");
}

TEST(ReadStoredCredential, Records) {
  // Key order doesn't matter and unknown keys are ignored.
  EXPECT_EQ(read_stored_credential(R"({"password":"p","username":"u","extra":1})")->username, "u");
  EXPECT_FALSE(read_stored_credential(R"({"username":"u","password":"p"})")->mode.has_value());
  // The column is that of the end of the repeated key: 16 characters up to the comma after "a", 15
  // more for the first password and its comma, then 10 for the quoted name, which makes 41.
  EXPECT_EQ(read_stored_credential(R"({"username":"a","password":"p","password":"q"})").error(),
            "Stored credentials unreadable: duplicate field `password` at line 1 column 41");
  // An earlier error wins over a later duplicate.
  EXPECT_EQ(read_stored_credential(R"({"mode":5,"username":"a","username":"b"})").error(),
            "Stored credentials unreadable: invalid type: integer `5`, expected a string at line "
            "1 column 9");
  // An unset mode is left out of the text, not written as null.
  EXPECT_EQ(write_json(Json(StoredCredential{"u", "p", std::nullopt})),
            R"({"username":"u","password":"p"})");
}

// Against a real Secret Service, through secret-tool and through the
// built-in client (secret-tool hidden from PATH).
class Keyring : public ::testing::Test {
 protected:
  Env with_tool() const { return {}; }
  // The directory stays empty, so secret-tool can't be found and the built-in client takes over.
  Env without_tool() const { return {{"PATH", empty_.path()}}; }
  std::string load(const std::string& key, const Env& env) {
    return answer(test::run_quarn_invoke("cred_load", Json{{"key", key}}.dump(), env));
  }
  std::string save(const std::string& key, const std::string& password, const Env& env,
                   const char* mode = "token") {
    return answer(test::run_quarn_invoke(
        "cred_save",
        Json{{"key", key}, {"username", "user"}, {"password", password}, {"mode", mode}}.dump(),
        env));
  }
  std::string remove(const std::string& key, const Env& env) {
    return answer(test::run_quarn_invoke("cred_delete", Json{{"key", key}}.dump(), env));
  }
  // Locks the login collection the session's keyring keeps items in.
  void lock_keyring() {
    ProcessSpec spec;
    spec.program = "dbus-send";
    // --print-reply makes dbus-send wait for the answer, so the lock request has been handled
    // before the test goes on.
    spec.args = {"--session",
                 "--print-reply",
                 "--dest=org.freedesktop.secrets",
                 "/org/freedesktop/secrets",
                 "org.freedesktop.Secret.Service.Lock",
                 "array:objpath:/org/freedesktop/secrets/collection/login"};
    auto locked = run_process(spec);
    // A failed assertion leaves only this helper; the calling test carries on and reports its own
    // failures as well.
    ASSERT_TRUE(locked && locked->status.success()) << (locked ? locked->stderr_bytes : "");
  }
  TempDir empty_;
};

TEST_F(Keyring, RoundTripsThroughSecretTool) {
  QUARN_IN_KEYRING_SESSION();
  // Loading or deleting a key that was never stored is not an error; both answer null.
  EXPECT_EQ(load("github.com/org", with_tool()), "null\n");
  EXPECT_EQ(remove("github.com/org", with_tool()), "null\n");
  EXPECT_EQ(save("github.com/org", "first", with_tool()), "null\n");
  // The second save must replace the first. Had it added another item, the load after the deletion
  // below could still find one.
  EXPECT_EQ(save("github.com/org", "second", with_tool(), "Token"), "null\n");
  EXPECT_EQ(load("github.com/org", with_tool()),
            "{\"username\":\"user\",\"password\":\"second\",\"mode\":\"credentials\"}\n");
  EXPECT_EQ(remove("github.com/org", with_tool()), "null\n");
  EXPECT_EQ(load("github.com/org", with_tool()), "null\n");
  // A key that looks like an option is still just a key.
  EXPECT_EQ(save("--help", "h", with_tool()), "null\n");
  EXPECT_EQ(load("--help", with_tool()),
            "{\"username\":\"user\",\"password\":\"h\",\"mode\":\"token\"}\n");
}

TEST_F(Keyring, RoundTripsThroughTheBuiltInClient) {
  QUARN_IN_KEYRING_SESSION();
  EXPECT_EQ(load("integration:github:1", without_tool()), "null\n");
  EXPECT_EQ(remove("integration:github:1", without_tool()), "null\n");
  EXPECT_EQ(save("integration:github:1", "tok", without_tool()), "null\n");
  EXPECT_EQ(save("integration:github:1", "tok2", without_tool()), "null\n");
  EXPECT_EQ(load("integration:github:1", without_tool()),
            "{\"username\":\"user\",\"password\":\"tok2\",\"mode\":\"token\"}\n");
  EXPECT_EQ(remove("integration:github:1", without_tool()), "null\n");
  EXPECT_EQ(load("integration:github:1", without_tool()), "null\n");
  // A key of spaces alone counts as no key, and all three operations refuse it.
  for (const char* blank : {"", "   "}) {
    EXPECT_EQ(load(blank, without_tool()), "ERR No key provided for the credentials.\n");
    EXPECT_EQ(save(blank, "x", without_tool()), "ERR No key provided for the credentials.\n");
    EXPECT_EQ(remove(blank, without_tool()), "ERR No key provided for the credentials.\n");
  }
}

TEST_F(Keyring, EitherPathFindsWhatTheOtherStored) {
  QUARN_IN_KEYRING_SESSION();
  // This works only while both paths use the same attributes and the same record text. A change to
  // either in the built-in client would leave users unable to reach what secret-tool had stored.
  EXPECT_EQ(save("ai:openai", "key-1", with_tool()), "null\n");
  EXPECT_EQ(load("ai:openai", without_tool()),
            "{\"username\":\"user\",\"password\":\"key-1\",\"mode\":\"token\"}\n");
  EXPECT_EQ(save("host/two", "key-2", without_tool()), "null\n");
  EXPECT_EQ(load("host/two", with_tool()),
            "{\"username\":\"user\",\"password\":\"key-2\",\"mode\":\"token\"}\n");
  // Deleting crosses over too: secret-tool removes an item that the built-in client created.
  EXPECT_EQ(remove("host/two", with_tool()), "null\n");
  EXPECT_EQ(load("host/two", without_tool()), "null\n");
}

TEST_F(Keyring, ForeignSecretsAreUnreadable) {
  QUARN_IN_KEYRING_SESSION();
  ProcessSpec spec;
  spec.program = "secret-tool";
  // Same attributes as Quarn's own items but another label, so the lookup does find it and the
  // failure comes from its content. "plain password" isn't JSON, and its first character is
  // already the fault.
  spec.arg("store").arg("--label=other").arg("service").arg("wobry_pel_vark");
  spec.arg("username").arg("foreign");
  spec.stdin_mode = StdinMode::pipe;
  auto stored = run_process(spec, "plain password");
  ASSERT_TRUE(stored && stored->status.success());
  const std::string expected =
      "ERR Stored credentials unreadable: expected value at line 1 column 1\n";
  EXPECT_EQ(load("foreign", with_tool()), expected);
  EXPECT_EQ(load("foreign", without_tool()), expected);
}

TEST_F(Keyring, ALockedItemIsNotReportedDeleted) {
  QUARN_IN_KEYRING_SESSION();
  // Has to be saved before the lock, while the collection still accepts items.
  EXPECT_EQ(save("host/locked", "pw", with_tool()), "null\n");
  lock_keyring();
  const std::string still_stored = ": the item is still stored (the keyring may be locked)\n";
  // The refused deletion leaves the item in place, so the built-in client can be tried on the same
  // one. The two paths word the start of their message differently but share the ending.
  EXPECT_EQ(remove("host/locked", with_tool()),
            "ERR Deleting from the system keychain failed" + still_stored);
  EXPECT_EQ(remove("host/locked", without_tool()),
            "ERR Deleting from keychain failed" + still_stored);
}

TEST_F(Keyring, NoSessionBusIsNoDeletion) {
  TempDir bus;
  // The address names a socket that was never created. DISPLAY gets no value because D-Bus can
  // otherwise try to start a bus of its own through the X display.
  const Env no_bus{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus.join("none")},
                   {"DISPLAY", std::nullopt}};
  Env without = without_tool();
  without.insert(without.end(), no_bus.begin(), no_bus.end());
  // Only the start is compared, since the rest comes from the D-Bus side. An unreachable keyring
  // must not be answered with null, which would claim that the credential is gone.
  EXPECT_TRUE(
      remove("host/x", no_bus).starts_with("ERR Deleting from the system keychain failed: "))
      << remove("host/x", no_bus);
  EXPECT_TRUE(remove("host/x", without).starts_with("ERR Keychain unavailable: "))
      << remove("host/x", without);
}

}  // namespace
}  // namespace quarn
