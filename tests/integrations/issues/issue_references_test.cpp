/*
 * Checks how issue comment, assignment target and label list addresses are built, and how a
 * repository name splits into owner and name. The builders return either a URL or a refusal
 * message, and text_of flattens both into one string, so a table row can expect success or failure
 * in the same column. Some rows carry two faults at once and thereby fix which check answers
 * first.
 */
#include "integrations/issues/issue_references.h"

#include <gtest/gtest.h>

#include "integrations/issues/labels.h"
#include "integrations/services/azure_devops/azure_devops.h"

namespace quarn {
namespace {

// Needs a result that tests true on success, dereferences to a URL and otherwise gives its message
// through error(). A row that expected a URL but was refused therefore prints the refusal when it
// fails.
template <typename Result>
std::string text_of(const Result& url) {
  return url ? serialize_url(*url) : url.error();
}

TEST(IssueCommentsUrl, ShapesAndRefusals) {
  struct Case {
    const char* provider;
    const char* base;
    const char* repository;
    std::uint64_t number;
    const char* expected;
  };
  // The order of refusals is part of the contract. A blank repository is reported even though the
  // base "nope" is unusable too, and bitbucket with base "h" reports the scheme before the unknown
  // provider. GitHub and Gitea take exactly owner/name, while GitLab escapes the whole path into
  // one segment, so g/sub/p becomes g%2Fsub%2Fp and even /x/ passes.
  const Case cases[] = {
      {"github", "https://GitHub.com/", "o/r", 3,
       "https://api.github.com/repos/o/r/issues/3/comments"},
      {"github", "https://git.example.com", "o/r", 3,
       "The GitHub integration URL must be https://github.com."},
      {"gitea", "https://h/gitea/", "o/r", 3, "https://h/gitea/api/v1/repos/o/r/issues/3/comments"},
      {"gitlab", "https://gl", "g/sub/p", 4,
       "https://gl/api/v4/projects/g%2Fsub%2Fp/issues/4/notes"},
      {"gitlab-self-hosted", "https://gl", "/x/", 4,
       "https://gl/api/v4/projects/%2Fx%2F/issues/4/notes"},
      {"azure-devops", "https://dev.azure.com/org/", "My Project", 9,
       "https://dev.azure.com/org/My%20Project/_apis/wit/workItems/9/"
       "comments?api-version=7.1-preview.4"},
      {"github", "https://github.com", "o/r", 0, "Missing issue repository or number."},
      {"github", "nope", "  ", 1, "Missing issue repository or number."},
      {"github", "ftp://x", "o/r", 1, "The integration URL must start with http:// or https://."},
      {"gitea", "https://h", "or", 1, "Invalid issue repository."},
      {"gitea", "https://h", "/r", 1, "Invalid issue repository."},
      {"gitea", "https://h", "o/", 1, "Invalid issue repository."},
      {"github", "https://github.com", "o/r/x", 1, "Invalid issue repository."},
      {"bitbucket", "https://h", "o/r", 1, "Unsupported issue provider."},
      {"bitbucket", "h", "o/r", 1, "The integration URL must start with http:// or https://."},
      {"gitea", "https://h:99999", "o/r", 1, "invalid port number"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(issue_comments_url(c.provider, c.base, c.repository, c.number)), c.expected)
        << c.provider << " " << c.repository;
  }
}

TEST(AzureApiUrl, ReplacesTheQuery) {
  // The base's own query, x=1, is dropped rather than merged, and the given segments follow the
  // path that was already there.
  EXPECT_EQ(text_of(azure_api_url("https://dev.azure.com/org?x=1", {"_apis", "projects"})),
            "https://dev.azure.com/org/_apis/projects?api-version=7.1");
}

TEST(SplitRepositoryName, OwnerAndName) {
  EXPECT_EQ(split_repository_name("octo/app")->owner, "octo");
  // The dot names are refused because "." and ".." as path segments would make a URL point at
  // another resource.
  for (const char* bad :
       {"octo/app/x", "/app", "octo/", "./app", "../app", "octo/.", "octo/..", "octo"}) {
    EXPECT_EQ(split_repository_name(bad).error(), "Invalid repository name.") << bad;
  }
  // Nothing is trimmed: the split at the slash leaves " b " with both spaces.
  EXPECT_EQ(split_repository_name(" a / b ")->name, " b ");
}

TEST(AssignmentTargetUrl, ShapesAndRefusals) {
  struct Case {
    const char* provider;
    const char* base;
    AssignmentTarget target;
    const char* expected;
  };
  // The inner braces give repository, repository ID, number and kind. For Azure, an issue uses the
  // whole repository text as the project, so "Web Shop/x" becomes Web%20Shop%2Fx, whereas a review
  // takes the part before the slash, P, and needs the ID r1 as well. Kind is case-sensitive, and
  // number 0 is refused before the unknown provider "other" is noticed.
  const Case cases[] = {
      {"github",
       "https://github.com/",
       {"o/r", "", 2, "review"},
       "https://api.github.com/repos/o/r/issues/2"},
      {"gitea",
       "https://h/gitea",
       {"octo/app", "", 3, "issue"},
       "https://h/gitea/api/v1/repos/octo/app/issues/3"},
      {"gitlab",
       "https://gl/",
       {"group/sub/app", "", 5, "review"},
       "https://gl/api/v4/projects/group%2Fsub%2Fapp/merge_requests/5"},
      {"azure-devops",
       "https://a/org",
       {"Web Shop/x", "", 7, "issue"},
       "https://a/org/Web%20Shop%2Fx/_apis/wit/workitems/7?api-version=7.1"},
      {"azure-devops",
       "https://a/org",
       {"P/app", "r1", 8, "review"},
       "https://a/org/P/_apis/git/repositories/r1/pullrequests/8/reviewers?api-version=7.1"},
      {"azure-devops", "https://a/org", {"P/app", "", 8, "review"}, "Missing Azure repository ID."},
      {"azure-devops", "https://a/org", {"app", "r1", 8, "review"}, "Select an Azure project."},
      {"other", "https://h", {"o/r", "", 0, "issue"}, "Invalid assignment target."},
      {"github", "https://github.com", {"o/r", "", 1, "Issue"}, "Invalid assignment target."},
      {"other", "https://h", {"o/r", "", 1, "issue"}, "Unsupported assignment provider."},
      {"github", "https://github.com", {"or", "", 1, "issue"}, "Invalid repository name."},
      {"github",
       "https://gitlab.com",
       {"o/r", "", 1, "issue"},
       "The GitHub integration URL must be https://github.com."},
      {"gitea", "https://h:99999", {"o/r", "", 1, "issue"}, "invalid port number"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(assignment_target_url(c.provider, c.base, c.target)), c.expected)
        << c.provider << " " << c.target.repository;
  }
}

TEST(LabelListUrl, ShapesAndRefusals) {
  // Asks for ancestor groups too, since a GitLab project also uses labels defined in the groups
  // above it.
  EXPECT_EQ(text_of(label_list_url("gitlab-self-hosted", "https://gl/", "group/sub/project")),
            "https://gl/api/v4/projects/group%2Fsub%2Fproject/labels?include_ancestor_groups=true");
  EXPECT_EQ(text_of(label_list_url("azure-devops", "https://a/org", "Web Shop")),
            "https://a/org/Web%20Shop/_apis/wit/tags?api-version=7.1");
  EXPECT_EQ(text_of(label_list_url("gitea", "https://h", "o/r")),
            "https://h/api/v1/repos/o/r/labels");
  // A blank selection has its own message, distinct from the one for a name without a slash.
  EXPECT_EQ(text_of(label_list_url("github", "https://github.com", " ")),
            "Select a repository or project.");
  EXPECT_EQ(text_of(label_list_url("github", "https://github.com", "app")),
            "Invalid repository name.");
  EXPECT_EQ(text_of(label_list_url("bitbucket", "https://h", "o/r")),
            "Unsupported label provider.");
}

}  // namespace
}  // namespace quarn
