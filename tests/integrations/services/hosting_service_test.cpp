#include "integrations/services/hosting_service.h"

#include <gtest/gtest.h>

#include "integrations/requests.h"
#include "integrations/reviews/review_http.h"

namespace quarn {
namespace {

// What the tables make visible to a user, service by service: the name in
// messages, where the token travels, and how a list is paged.
TEST(HostingServices, EachIdentifierFindsItsTable) {
  struct Case {
    const char* provider;
    const HostingService* service;
    const char* label;
    const char* header;
    std::string value;
    ListPaging paging;
    bool null_list_is_empty;
  };
  const Case cases[] = {
      {"github", &github_service, "GitHub", "Authorization", "Bearer t", ListPaging::page_numbers,
       false},
      {"gitea", &gitea_service, "Gitea", "Authorization", "token t", ListPaging::page_numbers,
       true},
      {"gitlab", &gitlab_service, "GitLab", "PRIVATE-TOKEN", "t", ListPaging::page_numbers, false},
      {"gitlab-self-hosted", &gitlab_service, "GitLab", "PRIVATE-TOKEN", "t",
       ListPaging::page_numbers, false},
      {"azure-devops", &azure_devops_service, "Azure DevOps", "Authorization",
       basic_authorization("me", "t"), ListPaging::top_and_skip, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.provider);
    const HostingService* service = hosting_service(c.provider);
    ASSERT_EQ(service, c.service);
    EXPECT_EQ(service->label, c.label);
    EXPECT_EQ(review_provider_label(c.provider), c.label);
    HttpHeader authorization = service->authorization("me", "t");
    EXPECT_EQ(authorization.name, c.header);
    EXPECT_EQ(authorization.value, c.value);
    EXPECT_TRUE(authorization.secret);
    EXPECT_EQ(service->paging, c.paging);
    EXPECT_EQ(service->null_list_is_empty, c.null_list_is_empty);
  }
  // Identifiers are compared byte for byte; an unknown one has no table and
  // its requests carry Basic.
  for (const char* unknown : {"GitHub", "bitbucket", "", "gitlab "}) {
    EXPECT_EQ(hosting_service(unknown), nullptr) << unknown;
    EXPECT_EQ(review_provider_label(unknown), unknown);
  }
  EXPECT_EQ(service_authorization("bitbucket", "me", "t").value, basic_authorization("me", "t"));
}

}  // namespace
}  // namespace quarn
