// The checks a clone request passes before git starts, and the one clone
// command line built from it. Everything here only reads: it creates no file
// and starts no process.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

struct CloneOptions {
  std::optional<std::string> branch;
  bool blobless = false;
  std::optional<std::string> custom_flags;
  std::optional<std::uint32_t> shallow_depth;
  std::optional<std::string> shallow_since;
  bool sparse = false;
  std::optional<std::vector<std::string>> sparse_paths;
};

struct CloneRequest {
  std::string remote_url;
  std::string parent_path;
  std::optional<std::string> directory_name;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::uint32_t> commit_limit;
  CloneOptions options;
};

// What the checks hand to the clone run.
struct ClonePlan {
  std::string url;
  std::string destination;
  // git's arguments after the program name, "-c credential.helper=" first
  // when credentials are used.
  std::vector<std::string> args;
  // Paths of the non-cone sparse checkout, byte order, no duplicates.
  std::vector<std::string> sparse_paths;
  bool with_credentials = false;
};

// Credentials take part only when both are given and not both empty.
bool clone_uses_credentials(const std::optional<std::string>& username,
                            const std::optional<std::string>& password);

// The last non-blank piece of the URL, without a final ".git"; may be empty.
std::string infer_clone_folder_name(std::string_view url);

// Words of a line by POSIX shell rules (quotes, backslashes, comments; no
// expansion). The error is the user-facing message.
std::expected<std::vector<std::string>, std::string> split_clone_flag_words(std::string_view text);

// The option name to report when a custom clone word would set something the
// program manages (or that could run commands), also through git's own
// option parsing: abbreviated long options, their "--no-" forms and short
// options bundled or stuck to their value. Nothing for an allowed word.
std::optional<std::string> refused_clone_flag(std::string_view word);

// Steps that check the request in order and build the command line; the
// first failing check's message.
std::expected<ClonePlan, std::string> plan_clone(const CloneRequest& request);

// "Could not inspect clone destination: {}"
std::string clone_destination_error(int error_code);

}  // namespace quarn
