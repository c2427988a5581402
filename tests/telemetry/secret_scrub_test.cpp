#include "telemetry/secret_scrub.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

struct ScrubCase {
  const char* name;
  std::string text;
  std::string scrubbed;
};

void PrintTo(const ScrubCase& scrub_case, std::ostream* out) { *out << scrub_case.name; }

class SecretScrub : public ::testing::TestWithParam<ScrubCase> {};

TEST_P(SecretScrub, ReplacesCredentialsAndKeepsTheRest) {
  EXPECT_EQ(scrub_secrets(GetParam().text), GetParam().scrubbed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecretScrub,
    ::testing::Values(
        ScrubCase{"plain_text_untouched", "push failed: rejected (fetch first) task-runner sk-",
                  "push failed: rejected (fetch first) task-runner sk-"},
        ScrubCase{"url_user_and_password",
                  "fatal: unable to access 'https://alice:s3cret@example.com/repo.git/'",
                  "fatal: unable to access 'https://[redacted]@example.com/repo.git/'"},
        ScrubCase{"url_token_as_user", "clone https://oauth2:x@gitlab.com/a and http://h/b@c",
                  "clone https://[redacted]@gitlab.com/a and http://h/b@c"},
        ScrubCase{"password_holding_at_sign", "https://u:p@ss@host/x", "https://[redacted]@host/x"},
        ScrubCase{"authorization_header_to_line_end",
                  "request failed\nAuthorization: Basic dTpw extra\nnext line",
                  "request failed\nAuthorization: [redacted]\nnext line"},
        ScrubCase{"header_names_in_any_case", "proxy-authorization:token abc PRIVATE-TOKEN: xyz",
                  "proxy-authorization:[redacted]"},
        ScrubCase{"private_token_header", "PRIVATE-TOKEN:  glpat\r\nok",
                  "PRIVATE-TOKEN:  [redacted]\r\nok"},
        ScrubCase{"bearer_outside_a_header", "{\"auth\":\"Bearer eyJhbGci.OiJ-IUz_I1=\"}",
                  "{\"auth\":\"Bearer [redacted]\"}"},
        ScrubCase{"bearer_needs_a_word_start", "unbearer x", "unbearer x"},
        ScrubCase{"service_tokens",
                  "ghp_abcdefgh1234 github_pat_11AAAA_bbbb glpat-xxxxxxxxyy sk-ant-api03-abc "
                  "(gho_12345678)",
                  "[redacted] [redacted] [redacted] [redacted] ([redacted])"},
        ScrubCase{"short_or_inner_prefix_kept", "ghp_short mask-12345678 xghp_12345678",
                  "ghp_short mask-12345678 xghp_12345678"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace quarn
