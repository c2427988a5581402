// A repository an integration account can see, in the one form the interface
// knows, and the records each hosting service lists repositories in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/json.h"
#include "core/json_read.h"

namespace quarn {

struct IntegrationRepository {
  std::string id;
  std::string name;
  std::string full_name;
  std::string description;
  std::string clone_url;
  std::string ssh_url;
  std::string web_url;
  std::string updated_at;
  bool is_private = false;

  bool operator==(const IntegrationRepository&) const = default;
};

template <>
struct JsonRecord<IntegrationRepository> {
  static constexpr std::string_view name = "IntegrationRepository";
  static constexpr auto fields =
      std::make_tuple(json_field("id", &IntegrationRepository::id),
                      json_field("name", &IntegrationRepository::name),
                      json_field("fullName", &IntegrationRepository::full_name),
                      json_field("description", &IntegrationRepository::description),
                      json_field("cloneUrl", &IntegrationRepository::clone_url),
                      json_field("sshUrl", &IntegrationRepository::ssh_url),
                      json_field("webUrl", &IntegrationRepository::web_url),
                      json_field("updatedAt", &IntegrationRepository::updated_at),
                      json_field("private", &IntegrationRepository::is_private));
};

struct GitLabProject {
  std::uint64_t id = 0;
  std::string name;
  std::string path_with_namespace;
  std::optional<std::string> description;
  std::string http_url_to_repo;
  std::string ssh_url_to_repo;
  std::string web_url;
  std::string last_activity_at;
  std::string visibility;
};

template <>
struct JsonRecord<GitLabProject> {
  static constexpr std::string_view name = "GitLabProject";
  static constexpr auto fields = std::make_tuple(
      json_field("id", &GitLabProject::id), json_field("name", &GitLabProject::name),
      json_field("path_with_namespace", &GitLabProject::path_with_namespace),
      json_default_field("description", &GitLabProject::description),
      json_field("http_url_to_repo", &GitLabProject::http_url_to_repo),
      json_default_field("ssh_url_to_repo", &GitLabProject::ssh_url_to_repo),
      json_default_field("web_url", &GitLabProject::web_url),
      json_default_field("last_activity_at", &GitLabProject::last_activity_at),
      json_default_field("visibility", &GitLabProject::visibility));
};

// GitHub's record; Gitea's has the same keys, but its description may be
// left out and may not be null.
template <typename Description>
struct HostedRepository {
  std::uint64_t id = 0;
  std::string name;
  std::string full_name;
  Description description{};
  std::string clone_url;
  std::string ssh_url;
  std::string html_url;
  std::string updated_at;
  bool is_private = false;
};

using GitHubRepository = HostedRepository<std::optional<std::string>>;
using GiteaRepository = HostedRepository<std::string>;

template <typename Record>
constexpr auto hosted_repository_fields() {
  return std::make_tuple(json_field("id", &Record::id), json_field("name", &Record::name),
                         json_field("full_name", &Record::full_name),
                         json_default_field("description", &Record::description),
                         json_field("clone_url", &Record::clone_url),
                         json_default_field("ssh_url", &Record::ssh_url),
                         json_default_field("html_url", &Record::html_url),
                         json_default_field("updated_at", &Record::updated_at),
                         json_default_field("private", &Record::is_private));
}

template <>
struct JsonRecord<GitHubRepository> {
  static constexpr std::string_view name = "GitHubRepository";
  static constexpr auto fields = hosted_repository_fields<GitHubRepository>();
};

template <>
struct JsonRecord<GiteaRepository> {
  static constexpr std::string_view name = "GiteaRepository";
  static constexpr auto fields = hosted_repository_fields<GiteaRepository>();
};

struct AzureProject {
  std::string name;
};

template <>
struct JsonRecord<AzureProject> {
  static constexpr std::string_view name = "AzureProject";
  static constexpr auto fields = std::make_tuple(json_field("name", &AzureProject::name));
};

struct AzureRepository {
  std::string id;
  std::string name;
  AzureProject project;
  std::string remote_url;
  std::string ssh_url;
  std::string web_url;
};

template <>
struct JsonRecord<AzureRepository> {
  static constexpr std::string_view name = "AzureRepository";
  static constexpr auto fields = std::make_tuple(
      json_field("id", &AzureRepository::id), json_field("name", &AzureRepository::name),
      json_field("project", &AzureRepository::project),
      json_default_field("remoteUrl", &AzureRepository::remote_url),
      json_default_field("sshUrl", &AzureRepository::ssh_url),
      json_default_field("webUrl", &AzureRepository::web_url));
};

struct AzureRepositoryList {
  std::vector<AzureRepository> value;
};

template <>
struct JsonRecord<AzureRepositoryList> {
  static constexpr std::string_view name = "AzureRepositoryList";
  static constexpr auto fields =
      std::make_tuple(json_default_field("value", &AzureRepositoryList::value));
};

// Appends the page's records, mapped, in page order.
void github_repositories_to_records(const std::vector<GitHubRepository>& page,
                                    std::vector<IntegrationRepository>& out);
void gitea_repositories_to_records(const std::vector<GiteaRepository>& page,
                                   std::vector<IntegrationRepository>& out);
void gitlab_repositories_to_records(const std::vector<GitLabProject>& page,
                                    std::vector<IntegrationRepository>& out);
void azure_repositories_to_records(const std::vector<AzureRepository>& page,
                                   std::vector<IntegrationRepository>& out);

}  // namespace quarn
