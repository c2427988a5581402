/*
 * Checks the work done before git is started for a clone: inferring the folder name, splitting
 * custom flags into words, refusing certain flags, and turning a request into a plan. The first
 * three are covered by tables of plain strings. The plan tests use a temporary parent folder,
 * because a plan also depends on what exists on disk, and they compare either the first error
 * reported or the complete argument list.
 */
#include "git/repository/clone_args.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/git_fixture.h"

namespace quarn {
namespace {

TEST(InferCloneFolderName, Table) {
  // The name is the last part that is not blank, where slash, backslash and colon all separate
  // parts. A query or fragment is cut first, so "project.git?ref=x#top" gives "project". The
  // ".git" suffix is removed in lower case only, as "Project.GIT" shows, and an empty result means
  // that no name could be inferred.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"https://host/team/project.git", "project"},
      {"https://host/team/project/", "project"},
      {"https://host/team/project.git?ref=x#top", "project"},
      {"git@host:project.git", "project"},
      {"C:\\work\\project", "project"},
      {"  https://host/team/Project.GIT  ", "Project.GIT"},
      {"////", ""},
      {"https://host/team/ /", "team"},
      {".git", ""},
      {"x/ repo.git ", "repo"},
  };
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(infer_clone_folder_name(url), expected) << url;
}

TEST(SplitCloneFlagWords, ShellRules) {
  using Words = std::vector<std::string>;
  // Inside double quotes a backslash is dropped before a quote, a dollar sign or another
  // backslash, but stays before other letters such as q. Quoted and bare pieces that touch form
  // one word, so 'c d'e gives "c de". An empty pair of quotes still yields a word, and # starts a
  // comment only at the start of a word.
  const std::vector<std::pair<std::string, Words>> cases{
      {"--single-branch --no-tags", {"--single-branch", "--no-tags"}},
      {"'--origin' upstream", {"--origin", "upstream"}},
      {"a\tb\nc", {"a", "b", "c"}},
      {"\"a b\" 'c d'e", {"a b", "c de"}},
      {R"("x\"y\$z\\w\q")", {R"(x"y$z\w\q)"}},
      {R"(a\ b \$)", {"a b", "$"}},
      {"a\\\nb", {"ab"}},
      {"a # comment\nb", {"a", "b"}},
      {"a#b", {"a#b"}},
      {"''", {""}},
      {"'it''s'", {"its"}},
  };
  for (const auto& [text, expected] : cases) {
    auto words = split_clone_flag_words(text);
    ASSERT_TRUE(words) << text;
    EXPECT_EQ(*words, expected) << text;
  }
  // In the last input the backslash escapes the second quote, so the first one is never closed. A
  // backslash at the very end has nothing to escape.
  for (std::string bad : {"\"open", "'open", "trailing\\", "\"esc\\\""}) {
    EXPECT_EQ(split_clone_flag_words(bad).error(),
              "Custom clone flags contain an unclosed quote or invalid escape.")
        << bad;
  }
}

// The answer is the flag as typed without its value, ready to be quoted in the error message. Git
// accepts shortened long options, so "--upload-pa" has to be refused like the full name, while
// "--ref-format" passes although "--ref" does not.
TEST(RefusedCloneFlag, ExactAbbreviatedNegatedAndStuck) {
  // Short flags are read letter by letter: in "-vqc" v and q pass and c is refused. Reading stops
  // at a letter that takes a value, so the b in "-ob" is the value of -o and not the flag -b.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"--depth=1", "--depth"},
      {"-b", "-b"},
      {"--", "--"},
      {"--upload-pack=evil", "--upload-pack"},
      {"--upload-pa=evil", "--upload-pa"},
      {"--conf=core.sshCommand=evil", "--conf"},
      {"--templ=/tmp/hooks", "--templ"},
      {"--ref", "--ref"},
      {"--no-sparse", "--no-sparse"},
      {"--no-filt", "--no-filt"},
      {"--no-check", "--no-check"},
      {"-ccore.sshCommand=evil", "-c"},
      {"-uevil", "-u"},
      {"-bmain", "-b"},
      {"-qn", "-n"},
      {"-vqc", "-c"},
      {"--single-branch", std::nullopt},
      {"--no-tags", std::nullopt},
      {"--origin", std::nullopt},
      {"upstream", std::nullopt},
      {"-omain", std::nullopt},
      {"-ob", std::nullopt},
      {"-j4", std::nullopt},
      {"-q", std::nullopt},
      {"--recurse-submodules", std::nullopt},
      {"--shallow-submodules", std::nullopt},
      {"--ref-format=sha1", std::nullopt},
      {"--reject-shallow", std::nullopt},
      {"-", std::nullopt},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(refused_clone_flag(word), expected) << word;
}

class PlanCloneTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so files made here by one test do not
  // appear in another.
  test::TempDir parent;
  // Supplies a URL and an existing parent folder, so that a test sets just the fields it is about.
  CloneRequest request(std::string url = "https://host/team/project.git") {
    CloneRequest value;
    value.remote_url = std::move(url);
    value.parent_path = parent.path();
    return value;
  }
};

// Some cases break two rules at once to fix which message comes first. Moving a check inside
// plan_clone can therefore fail a case even if each check still works alone.
TEST_F(PlanCloneTest, EveryInputCheckInOrder) {
  test::write_file(parent.path(), "file.txt", "x");
  test::write_file(parent.path(), "full/.hidden", "x");
  test::write_file(parent.path(), "empty/.keep", "x");
  std::filesystem::remove(parent.join("empty/.keep"));
  struct Case {
    std::string name;
    // Changes a fresh request in place. The cases that need a path in the temporary folder capture
    // the fixture through this.
    std::function<void(CloneRequest&)> change;
    std::string message;
  };
  const std::vector<Case> cases{
      {"blank url", [](auto& r) { r.remote_url = " \t"; }, "Remote URL must not be empty."},
      {"url option",
       [](auto& r) {
         // The leading blank is trimmed before the check for a dash. The empty parent is an error
         // as well, but the URL is reported first.
         r.remote_url = " --upload-pack=x";
         r.parent_path = "";
       },
       "Remote URL contains invalid characters."},
      {"url control", [](auto& r) { r.remote_url = "https://h/a\x7f"; },
       "Remote URL contains invalid characters."},
      {"ext transport", [](auto& r) { r.remote_url = " ext::sh -c touch% x"; },
       "Remote URL must not use a command transport (ext:: or fd::)."},
      {"fd transport in capitals", [](auto& r) { r.remote_url = "FD::3"; },
       "Remote URL must not use a command transport (ext:: or fd::)."},
      {"ext as a url scheme", [](auto& r) { r.remote_url = "Ext://sh/x"; },
       "Remote URL must not use a command transport (ext:: or fd::)."},
      {"url C1 control",
       [](auto& r) {
         // These two bytes are the UTF-8 form of the control character U+0085. The literal is
         // split because the following "a" is a hex digit and would otherwise become part of the
         // escape.
         r.remote_url =
             "https://h/\xc2\x85"
             "a";
       },
       "Remote URL contains invalid characters."},
      {"blank parent", [](auto& r) { r.parent_path = "  "; },
       "Destination folder must not be empty."},
      {"missing parent", [this](auto& r) { r.parent_path = parent.join("missing"); },
       "Destination folder does not exist."},
      {"parent file", [this](auto& r) { r.parent_path = parent.join("file.txt"); },
       "Destination path must be a folder."},
      {"dot folder", [](auto& r) { r.directory_name = " .. "; }, "Folder name is not valid."},
      {"no folder", [](auto& r) { r.remote_url = "///"; },
       "Folder name could not be inferred. Enter a folder name."},
      {"blank name infers",
       [](auto& r) {
         // A blank name counts as not given, so the name is inferred from the URL. That URL has
         // nothing but slashes, which leads to the inference error and not to the one for an
         // invalid name.
         r.directory_name = " ";
         r.remote_url = "///";
       },
       "Folder name could not be inferred. Enter a folder name."},
      {"slash in name", [](auto& r) { r.directory_name = "a/b"; },
       "Folder name contains invalid characters."},
      {"pipe in name", [](auto& r) { r.directory_name = "a|b"; },
       "Folder name contains invalid characters."},
      {"destination file", [](auto& r) { r.directory_name = "file.txt"; },
       "Clone destination already exists and is not a folder."},
      {"destination hidden file", [](auto& r) { r.directory_name = "full"; },
       "Clone destination already exists and is not empty."},
      {"depth zero",
       [](auto& r) {
         // The depth's range is checked before the conflict between depth and date, so zero is
         // reported although both are set.
         r.options.shallow_depth = 0;
         r.options.shallow_since = "x";
       },
       "Shallow clone depth must be at least 1."},
      {"depth and blank date",
       [](auto& r) {
         // A date that is set but blank still conflicts with a depth: what counts is that the
         // field is present.
         r.options.shallow_depth = 1;
         r.options.shallow_since = " ";
       },
       "Choose either shallow clone depth or shallow clone date, not both."},
      {"branch option", [](auto& r) { r.options.branch = " -x"; },
       "Branch to clone contains invalid characters."},
      {"branch control", [](auto& r) { r.options.branch = "a\nb"; },
       "Branch to clone contains invalid characters."},
      {"date option", [](auto& r) { r.options.shallow_since = "-1"; },
       "Shallow clone date contains invalid characters."},
      {"flags quote", [](auto& r) { r.options.custom_flags = "--origin \"x"; },
       "Custom clone flags contain an unclosed quote or invalid escape."},
      {"flags depth", [](auto& r) { r.options.custom_flags = "--no-tags --depth=1"; },
       "Custom clone flag '--depth' is managed by Quarn or is not allowed."},
      {"flags -b", [](auto& r) { r.options.custom_flags = "-b dev"; },
       "Custom clone flag '-b' is managed by Quarn or is not allowed."},
      {"flags lone dashes", [](auto& r) { r.options.custom_flags = "--"; },
       "Custom clone flag '--' is managed by Quarn or is not allowed."},
      {"flags quoted config", [](auto& r) { r.options.custom_flags = "'-c' x=y"; },
       "Custom clone flag '-c' is managed by Quarn or is not allowed."},
      {"sparse control",
       [](auto& r) {
         // One bad path refuses the whole list, even beside a valid one.
         r.options.sparse_paths = {"docs", "a\tb"};
       },
       "Sparse checkout paths contain invalid control characters."},
      {"sparse absolute", [](auto& r) { r.options.sparse_paths = {"/docs"}; },
       "Sparse checkout paths must be relative to the repository."},
      {"sparse parent", [](auto& r) { r.options.sparse_paths = {"../x"}; },
       "Sparse checkout paths must be relative to the repository."},
      {"sparse parent backslash", [](auto& r) { r.options.sparse_paths = {"..\\x"}; },
       "Sparse checkout paths must be relative to the repository."},
      {"sparse dotdot", [](auto& r) { r.options.sparse_paths = {" .. "}; },
       "Sparse checkout paths must be relative to the repository."},
      {"sparse blank", [](auto& r) { r.options.sparse_paths = {" "}; },
       "Enter at least one sparse checkout path."},
  };
  for (const Case& c : cases) {
    // Starting from a new request keeps one case's change from leaking into the next.
    CloneRequest value = request();
    c.change(value);
    auto plan = plan_clone(value);
    // Stops before the error is read from a plan that was accepted.
    ASSERT_FALSE(plan) << c.name;
    EXPECT_EQ(plan.error(), c.message) << c.name;
  }
}

TEST_F(PlanCloneTest, FullCommandLineInOrder) {
  CloneRequest value = request("  https://host/team/project.git ");
  value.username = "user";
  // An empty password is different from one that was not set: together with a user name it still
  // counts as credentials.
  value.password = "";
  value.options.branch = " dev ";
  value.options.shallow_depth = 1;
  value.options.blobless = true;
  // The paths are trimmed, blanks are dropped, duplicates are merged and the rest is sorted, which
  // leaves "docs" and "src/app". A list made up of blanks alone is an error instead.
  value.options.sparse_paths = {"src/app", "docs", " docs ", " "};
  value.options.custom_flags = "--no-tags";
  auto plan = plan_clone(value);
  ASSERT_TRUE(plan) << plan.error();
  const std::string destination = parent.path() + "/project";
  // The -c settings belong to git itself and have to come before "clone". An empty
  // credential.helper clears the configured helpers for this run. Custom flags follow the managed
  // ones, and "--" ends the options so that the URL and destination are read as plain arguments.
  const std::vector<std::string> expected{"-c",
                                          "credential.helper=",
                                          "-c",
                                          "protocol.ext.allow=never",
                                          "-c",
                                          "protocol.fd.allow=never",
                                          "clone",
                                          "--branch",
                                          "dev",
                                          "--depth",
                                          "1",
                                          "--filter=blob:none",
                                          "--sparse",
                                          "--no-tags",
                                          "--recurse-submodules",
                                          "--",
                                          "https://host/team/project.git",
                                          destination};
  EXPECT_EQ(plan->args, expected);
  EXPECT_EQ(plan->sparse_paths, (std::vector<std::string>{"docs", "src/app"}));
  EXPECT_TRUE(plan->with_credentials);
  EXPECT_EQ(plan->destination, destination);
}

TEST_F(PlanCloneTest, MinimalCommandLineAndCredentialRule) {
  // Creating and then removing a file leaves an empty "project" folder, which is accepted as a
  // destination.
  test::write_file(parent.path(), "project/.keep", "x");
  std::filesystem::remove(parent.join("project/.keep"));
  CloneRequest value = request();
  // A user name without a password does not count as credentials, so the expected list has no
  // credential.helper entry and the configured helpers stay in use.
  value.username = "only-user";
  // Asks for a sparse clone without naming paths; the plan passes --sparse all the same.
  value.options.sparse = true;
  value.options.shallow_since = "2024-01-01";
  // The quotes are gone by the time the flag is checked and passed on, so git receives a plain
  // --origin.
  value.options.custom_flags = "'--origin' upstream";
  auto plan = plan_clone(value);
  ASSERT_TRUE(plan) << plan.error();
  const std::vector<std::string> expected{"-c",
                                          "protocol.ext.allow=never",
                                          "-c",
                                          "protocol.fd.allow=never",
                                          "clone",
                                          "--shallow-since",
                                          "2024-01-01",
                                          "--sparse",
                                          "--origin",
                                          "upstream",
                                          "--recurse-submodules",
                                          "--",
                                          "https://host/team/project.git",
                                          parent.path() + "/project"};
  EXPECT_EQ(plan->args, expected);
  EXPECT_FALSE(plan->with_credentials);
  // Two empty strings are no credentials, but a password with an empty user name is, as with a
  // bare token.
  EXPECT_FALSE(clone_uses_credentials(std::string(), std::string()));
  EXPECT_TRUE(clone_uses_credentials(std::string(), std::string("token")));
}

}  // namespace
}  // namespace quarn
