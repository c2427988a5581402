// A review request as the list hands it to the interface, for the details
// and comment tests: identity, a title, branches and counts that the details
// must keep or replace.
#pragma once

#include <cstdint>
#include <string>

#include "integrations/reviews/review_records.h"

namespace quarn::test {

inline IntegrationReviewRequest listed_review_request(const std::string& provider,
                                                      const std::string& repository_id,
                                                      const std::string& repository_name,
                                                      std::uint64_t number) {
  IntegrationReviewRequest request;
  request.id = provider + ":" + repository_id + ":" + std::to_string(number);
  request.number = number;
  request.provider = provider;
  request.repository_id = repository_id;
  request.repository_name = repository_name;
  request.title = "Title as listed";
  request.state = "open";
  request.source_branch = "listed-source";
  request.target_branch = "listed-target";
  request.additions = 5;
  request.deletions = 6;
  return request;
}

}  // namespace quarn::test
