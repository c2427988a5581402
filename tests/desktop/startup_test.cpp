/*
 * Covers what happens to the command line at the first start and at later ones. Two parsers read
 * the same arguments, one for a clone request and one for a repository path. The results wait in
 * separate slots of the application state until a take command empties them. A later start parses
 * its own arguments, replaces just the slots it has a value for, announces that with an event and
 * focuses the main window.
 */
#include "desktop/startup.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "core/json.h"
#include "support/fake_shell.h"

namespace quarn {
namespace {

const std::string url = "https://example.test/r.git";

// The arguments come without the program name. clone and repository are the expected results, and
// an empty optional means that the parser finds nothing.
struct ParseCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string cwd;
  std::optional<StartupCloneRequest> clone;
  std::optional<std::string> repository;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class StartupParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StartupParsing, FindsTheRequests) {
  const ParseCase& c = GetParam();
  // A clone needs a URL and a destination that ends in a usable name. "r " in /home/u is trimmed
  // and split into parent /home/u and name r. The destinations / and /a/.. leave no name, and that
  // ends the scan even if a good clone form follows. An empty --clone= is passed over instead.
  EXPECT_EQ(parse_startup_clone_args(c.arguments, c.cwd), c.clone);
  // Options are skipped, so -v repo in /home/u gives /home/u/repo. A blank first value ends the
  // scan. Paths are joined but not normalised: r/../s in /home becomes /home/r/../s, and without a
  // working folder r stays relative.
  EXPECT_EQ(parse_startup_repository_args(c.arguments, c.cwd), c.repository);
}

// The last argument turns each case name into part of the test name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupParsing,
    ::testing::Values(
        ParseCase{"nothing", {}, "/home/u", std::nullopt, std::nullopt},
        ParseCase{
            "clone_flag", {"--clone", url, "/tmp/work/r"}, "/", {{url, "/tmp/work", "r"}}, {}},
        ParseCase{
            "clone_word_relative", {"clone", url, "r "}, "/home/u", {{url, "/home/u", "r"}}, {}},
        ParseCase{
            "url_kept_untrimmed", {"--clone", " " + url, "/x/r"}, "", {{" " + url, "/x", "r"}}, {}},
        ParseCase{"empty_url_skipped_then_no_form", {"clone", "", url, "/tmp/x"}, "/", {}, {}},
        ParseCase{"clone_equals_without_destination", {"--clone=" + url}, "/", {}, {}},
        ParseCase{"clone_equals_with_destination",
                  {"--clone=" + url, "/a/b"},
                  "/",
                  {{url, "/a", "b"}},
                  {}},
        ParseCase{"clone_equals_empty_goes_on",
                  {"--clone=", "--clone", url, "/a/b"},
                  "/",
                  {{url, "/a", "b"}},
                  {}},
        ParseCase{"clone_into_root", {"--clone", url, "/"}, "/", {}, {}},
        ParseCase{"clone_into_dot_dot", {"--clone", url, "/a/.."}, "/", {}, {}},
        ParseCase{
            "clone_failure_ends_scan", {"--clone", url, "/", "--clone", url, "/a/b"}, "/", {}, {}},
        ParseCase{"clone_relative_without_cwd", {"--clone", url, "r"}, "", {}, {}},
        ParseCase{"clone_trailing_slash", {"--clone", url, "/a/b/"}, "/", {{url, "/a", "b"}}, {}},
        ParseCase{"clone_without_url", {"clone"}, "/", {}, {}},
        ParseCase{"repo_last", {"--repo"}, "/", {}, {}},
        ParseCase{"repo_equals_empty", {"--repo="}, "/", {}, {}},
        ParseCase{"repo_flag", {"--repo", "/srv/r"}, "/home", {}, {"/srv/r"}},
        ParseCase{"repo_equals_relative", {"--repo=r/../s"}, "/home", {}, {"/home/r/../s"}},
        ParseCase{"option_skipped", {"-v", "repo"}, "/home/u", {}, {"/home/u/repo"}},
        ParseCase{"option_alone", {"-v"}, "/home/u", {}, {}},
        ParseCase{"blank_first_value_ends_scan", {" ", "/a"}, "/home", {}, {}},
        ParseCase{"empty_first_value_ends_scan", {"", "/a"}, "/home", {}, {}},
        ParseCase{"relative_without_cwd_stays_relative", {"r"}, "", {}, {"r"}},
        ParseCase{"repository_then_clone",
                  {"/path/a", "--clone", url, "/tmp/r"},
                  "/",
                  {{url, "/tmp", "r"}},
                  {"/path/a"}},
        ParseCase{"clone_then_repository",
                  {"--clone", url, "/tmp/r", "/path/a"},
                  "/",
                  {{url, "/tmp", "r"}},
                  {}},
        ParseCase{"invalid_utf8_replaced", {"/tmp/\xff"}, "/", {}, {"/tmp/\xEF\xBF\xBD"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(StartupRequests, TakeAnswersTheValueOnceThenNull) {
  AppState state;
  test::FakeShell shell;
  state.startup_repository.replace("/r");
  state.startup_clone.replace({url, "/p", "d"});
  Json args = Json::object();
  CommandContext call{"take_startup_clone", args, false, state, shell};
  // Compared as text, so the order of the keys counts as well as their values.
  EXPECT_EQ(write_json(*take_startup_clone_command(call, state.startup_clone)),
            R"({"remoteUrl":"https://example.test/r.git","parentPath":"/p","directoryName":"d"})");
  // The first take emptied the slot, and an empty slot answers JSON null. The repository slot is
  // not affected by this.
  EXPECT_EQ(*take_startup_clone_command(call, state.startup_clone), nullptr);
  EXPECT_EQ(*take_startup_repository_command(call, state.startup_repository), "/r");
  EXPECT_EQ(*take_startup_repository_command(call, state.startup_repository), nullptr);
}

TEST(StartupRequests, LaterStartReplacesOneValueAnnouncesAndFocuses) {
  AppState state;
  test::FakeShell shell;
  state.startup_repository.replace("/old");
  // The first argument is the program's own path and is not taken for a repository.
  on_second_instance(shell, state.startup_repository, state.startup_clone,
                     {"/usr/bin/quarn", "--clone", url, "/a/first"}, "/");
  on_second_instance(shell, state.startup_repository, state.startup_clone,
                     {"/usr/bin/quarn", "--clone", url, "/a/second"}, "/");
  EXPECT_EQ(shell.events.size(), 2u);
  EXPECT_EQ(shell.events[0].first, "open-startup-repository");
  // The event carries no data, so a listener has to fetch the request with the take commands.
  EXPECT_EQ(shell.events[0].second, nullptr);
  EXPECT_EQ(state.startup_clone.take()->directoryName, "second");
  // Neither clone start named a repository, so the old value is still waiting, while the second
  // clone has replaced the first.
  EXPECT_EQ(state.startup_repository.take(), "/old");

  on_second_instance(shell, state.startup_repository, state.startup_clone,
                     {"/usr/bin/quarn", "repo"}, "/work");
  EXPECT_EQ(state.startup_repository.take(), "/work/repo");

  on_second_instance(shell, state.startup_repository, state.startup_clone, {"/usr/bin/quarn"}, "/");
  EXPECT_EQ(shell.events.size(), 3u) << "no request, no event";
  int focus_requests = 0;
  for (auto& [label, operation] : shell.requests)
    if (label == "main" && operation == WindowOperation::focus) ++focus_requests;
  // All four starts so far asked for focus, including the last one, which had no request and sent
  // no event.
  EXPECT_EQ(focus_requests, 4);

  shell.windows.clear();
  on_second_instance(shell, state.startup_repository, state.startup_clone, {"/usr/bin/quarn"}, "/");
  EXPECT_EQ(shell.requests.size(), 4u) << "no main window, nothing to focus";
}

}  // namespace
}  // namespace quarn
