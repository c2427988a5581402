/*
 * Pins how provider answers become repository records and how those records are written, read back
 * and sorted. An answer passes through read_answer, which parses the text and lets the typed
 * reader accept or refuse it; the reading-rules table sees the outcome as "ok" or an exact
 * message, while the mapping test hands the typed values to the converters that fill one shared
 * vector. The round-trip test covers the JSON form of the resulting record, as an object and as an
 * array. The last test checks the two name comparators by themselves.
 */
#include "integrations/repository_records.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "integrations/orderings.h"
#include "integrations/services/azure_devops/azure_devops.h"
#include "integrations/services/gitea/gitea.h"
#include "integrations/services/github/github.h"
#include "integrations/services/gitlab/gitlab.h"

namespace quarn {
namespace {

// Reads a provider answer the way the listers do: repeated keys noticed.
template <typename T>
std::expected<T, std::string> read_answer(std::string_view text) {
  // A repeated key has to survive parsing, because only the typed reader knows which keys it
  // names: a second "name" is refused, a second "owner" is skipped.
  auto parsed = parse_json_text_marking_duplicates(text);
  if (!parsed) return std::unexpected(parsed.error());
  auto read = JsonReader<T>::read(*parsed);
  if (!read) return std::unexpected(read.error().message);
  return std::move(*read);
}

// "ok", or the reader's message.
template <typename T>
std::string reading(std::string_view text) {
  auto read = read_answer<T>(text);
  return read ? "ok" : read.error();
}

// Shared by the reading table and the mapping test. Its null description must read as empty text,
// its "internal" visibility must not count as private, and the nested namespace value must be
// skipped whole.
constexpr const char* gitlab_full =
    R"({"id":7,"name":"n","path_with_namespace":"g/n","description":null,)"
    R"("http_url_to_repo":"https://h/g/n.git","ssh_url_to_repo":"git@h:g/n.git",)"
    R"("web_url":"https://h/g/n","last_activity_at":"2026-01-02T03:04:05Z",)"
    R"("visibility":"internal","namespace":{"id":1,"tags":[1,{"a":null}]}})";

TEST(ProviderRecords, ReadingRules) {
  struct Case {
    const char* name;
    std::string (*read)(std::string_view);
    std::string text;
    std::string expected;  // "ok" or the reader's message
  };
  // Each instantiation decays to a plain function pointer of the same type, which lets one table
  // hold cases for four record types.
  auto gitlab = reading<GitLabProject>;
  auto github = reading<GitHubRepository>;
  auto gitea = reading<GiteaRepository>;
  auto azure = reading<AzureRepositoryList>;
  // The braces are left off so that a row can append members before closing the object; appending
  // "name":"m" is what produces the repeated key.
  const std::string hub = R"("id":1,"name":"n","full_name":"o/n","clone_url":"c")";
  // Arrays are read by position. The array of five reaches the clone URL, the last required GitLab
  // value, so it passes. The array of three stops earlier: position 3, the description, may be
  // absent, and position 4, the clone URL, may not, so the message says length 4 although three
  // elements were given.
  const Case cases[] = {
      {"unknown_nested_keys_skipped", gitlab, gitlab_full, "ok"},
      {"gitlab_optional_keys_missing", gitlab,
       R"({"id":7,"name":"n","path_with_namespace":"g/n","http_url_to_repo":"u"})", "ok"},
      {"gitlab_clone_url_missing", gitlab, R"({"id":7,"name":"n","path_with_namespace":"g/n"})",
       "missing field `http_url_to_repo`"},
      {"github_null_description", github, "{" + hub + R"(,"description":null})", "ok"},
      {"gitea_null_description_refused", gitea, "{" + hub + R"(,"description":null})",
       "invalid type: null, expected a string"},
      {"gitea_missing_description", gitea, "{" + hub + "}", "ok"},
      {"null_default_text_refused", github, "{" + hub + R"(,"ssh_url":null})",
       "invalid type: null, expected a string"},
      {"negative_id", github, R"({"id":-1,"name":"n","full_name":"o/n","clone_url":"c"})",
       "invalid value: integer `-1`, expected u64"},
      {"float_id", github, R"({"id":7.0,"name":"n","full_name":"o/n","clone_url":"c"})",
       "invalid type: floating point `7.0`, expected u64"},
      {"private_not_boolean", github, "{" + hub + R"(,"private":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {"named_key_twice", github, "{" + hub + R"(,"name":"m"})", "duplicate field `name`"},
      {"unnamed_key_twice_is_fine", github, "{" + hub + R"(,"owner":1,"owner":2})", "ok"},
      {"not_a_record", github, "5", "invalid type: integer `5`, expected struct GitHubRepository"},
      {"short_array_after_required", gitlab, R"([7,"n","g/n",null,"u"])", "ok"},
      {"short_array_before_required", gitlab, R"([7,"n","g/n"])",
       "invalid length 4, expected struct GitLabProject with 9 elements"},
      {"azure_empty_object", azure, "{}", "ok"},
      {"azure_without_project", azure, R"({"value":[{"id":"i","name":"n"}]})",
       "missing field `project`"},
      {"azure_project_without_name", azure, R"({"value":[{"id":"i","name":"n","project":{}}]})",
       "missing field `name`"},
      {"azure_project_not_a_record", azure, R"({"value":[{"id":"i","name":"n","project":"p"}]})",
       "invalid type: string \"p\", expected struct AzureProject"},
      {"azure_project_short_array", azure, R"({"value":[{"id":"i","name":"n","project":[]}]})",
       "invalid length 0, expected struct AzureProject with 1 element"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.name;
}

TEST(ProviderRecords, MappedIntoIntegrationRepositories) {
  std::vector<IntegrationRepository> out;
  // Converters append to the vector and do not clear it, so the order of these calls fixes the
  // indexes checked below.
  gitlab_repositories_to_records({*read_answer<GitLabProject>(gitlab_full)}, out);
  auto private_project = *read_answer<GitLabProject>(
      R"({"id":8,"name":"p","path_with_namespace":"g/p","http_url_to_repo":"u",)"
      R"("visibility":"private","description":"d"})");
  gitlab_repositories_to_records({private_project}, out);
  // Azure wraps its list in an object, so the value member is passed on. The temporary that holds
  // it lives until the call has returned.
  azure_repositories_to_records(
      read_answer<AzureRepositoryList>(
          R"({"value":[{"id":"a-1","name":"r","project":{"name":"P"},"remoteUrl":"https://r",)"
          R"("sshUrl":"s","webUrl":"w"}]})")
          ->value,
      out);
  // The id is the largest unsigned 64-bit number; a detour through a signed or floating type would
  // change its digits.
  github_repositories_to_records(
      {*read_answer<GitHubRepository>(R"({"id":18446744073709551615,"name":"n","full_name":"o/n",)"
                                      R"("clone_url":"c"})")},
      out);
  // An assertion that ends the test, since the lines below index up to out[3].
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0],
            (IntegrationRepository{"7", "n", "g/n", "", "https://h/g/n.git", "git@h:g/n.git",
                                   "https://h/g/n", "2026-01-02T03:04:05Z", false}))
      << "internal counts as not private";
  EXPECT_TRUE(out[1].is_private);
  EXPECT_EQ(out[1].description, "d");
  // The Azure full name is put together from project and repository, "P" and "r" giving "P/r". The
  // answer carries neither a time nor a visibility: the time stays empty and the record counts as
  // private.
  EXPECT_EQ(out[2],
            (IntegrationRepository{"a-1", "r", "P/r", "", "https://r", "s", "w", "", true}));
  // Optional texts that GitHub left out become empty strings, and a missing private flag reads as
  // false.
  EXPECT_EQ(out[3], (IntegrationRepository{"18446744073709551615", "n", "o/n", "", "c", "", "", "",
                                           false}));
}

TEST(IntegrationRepositoryRecord, WrittenAndReadBack) {
  IntegrationRepository repository{"1", "n", "o/n", "", "c", "s", "w", "u", false};
  Json written = Json(repository);
  // Compared as text, so the spelling of the keys and their order are both part of what is kept.
  EXPECT_EQ(write_json(written),
            R"({"id":"1","name":"n","fullName":"o/n","description":"","cloneUrl":"c",)"
            R"("sshUrl":"s","webUrl":"w","updatedAt":"u","private":false})");
  EXPECT_EQ(JsonReader<IntegrationRepository>::read(written), repository);
  // The extra key stays in written, so the copies made from it further down carry it too and still
  // fail only for their own reason.
  written["display"] = Json::object();
  EXPECT_EQ(JsonReader<IntegrationRepository>::read(written), repository) << "extra keys dropped";
  EXPECT_EQ(write_json(Json(std::vector<IntegrationRepository>{})), "[]");

  auto message = [](const Json& value) {
    auto read = JsonReader<IntegrationRepository>::read(value);
    return read ? std::string("ok") : read.error().message;
  };
  // The array form lists the nine values in the same order as the written keys, from id to
  // private.
  Json array = Json::parse(R"(["1","n","o/n","","c","s","w","u",true])");
  EXPECT_EQ(message(array), "ok");
  Json short_array = array;
  short_array.erase(8);
  EXPECT_EQ(message(short_array),
            "invalid length 8, expected struct IntegrationRepository with 9 elements");
  // Extra array elements are refused, while extra object keys are dropped.
  Json long_array = array;
  long_array.push_back(1);
  EXPECT_EQ(message(long_array), "invalid length 10, expected fewer elements in array");
  // An empty description is written as "" and null is no substitute for it, unlike in a GitLab or
  // GitHub answer.
  Json null_description = written;
  null_description["description"] = nullptr;
  EXPECT_EQ(message(null_description), "invalid type: null, expected a string");
  // With two keys gone, the message names the one that comes first in the record's order.
  Json without_urls = written;
  without_urls.erase("sshUrl");
  without_urls.erase("webUrl");
  EXPECT_EQ(message(without_urls), "missing field `sshUrl`");
  EXPECT_EQ(message(Json("x")),
            "invalid type: string \"x\", expected struct IntegrationRepository");
}

struct Named {
  std::string name;
  std::string username;
};

TEST(Orderings, UnicodeLowerCaseThenBytes) {
  // The last two names start with the UTF-8 bytes of a capital and a small a-umlaut. Lowercased,
  // both start alike and "p" sorts before "r"; comparing the raw bytes would reverse them. Both
  // follow "beta" because the comparison is by code, not by a language's alphabet.
  std::vector<Named> labels{
      {"beta", ""}, {"Alpha", ""}, {"alpha", ""}, {"\xC3\x84rger", ""}, {"\xC3\xA4pfel", ""}};
  std::stable_sort(labels.begin(), labels.end(), compare_lowercase<Named>);
  std::vector<std::string> names;
  for (const auto& label : labels) names.push_back(label.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Alpha", "alpha", "beta", "\xC3\xA4pfel", "\xC3\x84rger"}));

  // Two names are equal once lowercased, so the username decides: "a" comes before "b", although
  // the bytes of "Zoe" sort before those of "zoe" and it was listed earlier.
  std::vector<Named> assignees{{"Zora", "c"}, {"Zoe", "b"}, {"zoe", "a"}};
  std::stable_sort(assignees.begin(), assignees.end(), compare_assignee_names<Named>);
  EXPECT_EQ(assignees[0].username, "a");
  EXPECT_EQ(assignees[1].username, "b");
  EXPECT_EQ(assignees[2].name, "Zora");
}

}  // namespace
}  // namespace quarn
