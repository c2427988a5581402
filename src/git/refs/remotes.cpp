/*
 * Lists, adds, changes and removes the remotes of a repository and looks up a single remote's URL.
 * Passwords and tokens are masked on the way out, in read_remote_list and get_remote_url_command,
 * while parse_remote_list and the lookups work with the real addresses. Because a masked address
 * may come back from the user, change_remote swaps it for the stored one before git sees it.
 * Adding and updating share one path, told apart by the `adding` flag, and both answer with a
 * freshly read list, as removal does.
 */
#include "git/refs/remotes.h"

#include <future>
#include <optional>

#include "core/concurrency.h"
#include "core/logger.h"
#include "core/quoting.h"
#include "core/text.h"
#include "core/text_lines.h"
#include "git/refs/branches.h"
#include "git/refs/remote_names.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// Every remote with its URLs in one run, whatever the number of remotes.
std::vector<std::string> remote_list_args() { return {"remote", "--verbose"}; }
// After --end-of-options a name or URL is not taken for an option, whatever it starts with; the
// two builders below rely on the same.
std::vector<std::string> add_remote_args(const std::string& name, const std::string& url) {
  return {"remote", "add", "--end-of-options", name, url};
}
std::vector<std::string> set_remote_url_args(const std::string& name, const std::string& url) {
  return {"remote", "set-url", "--end-of-options", name, url};
}
std::vector<std::string> remove_remote_args(const std::string& name) {
  return {"remote", "remove", "--end-of-options", name};
}

std::string quoted_names(const std::vector<GitRemote>& remotes) {
  std::string out = "[";
  for (std::size_t i = 0; i < remotes.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_quote(remotes[i].name);
  }
  return out + "]";
}

// Shortens the caller's view in place and leaves it untouched when the suffix is absent, so
// another suffix can be tried next.
bool strip_suffix(std::string_view& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.remove_suffix(suffix.size());
  return true;
}

struct RemoteUrls {
  std::optional<std::string> fetch;
  std::optional<std::string> push;
};

// The user part of an address with a scheme, or nothing.
std::optional<std::string_view> url_userinfo(std::string_view url) {
  std::size_t separator = url.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  std::size_t authority_start = separator + 3;
  // The user part ends before the first "/", "?" or "#", so an "@" later in the path is not
  // mistaken for its end.
  std::size_t authority_end = url.find_first_of("/?#", authority_start);
  if (authority_end == std::string_view::npos) authority_end = url.size();
  std::string_view authority = url.substr(authority_start, authority_end - authority_start);
  std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  return authority.substr(0, at);
}

bool is_web_url(std::string_view url) {
  std::string lowered = ascii_lower(url.substr(0, 8));
  return lowered.starts_with("https://") || lowered.starts_with("http://");
}

// Access tokens of the hosting services, or anything that reads like one: a
// long run of letters, digits, "_" and "-" with a digit in it.
bool looks_like_token(std::string_view user) {
  for (std::string_view prefix : {"ghp_", "gho_", "ghu_", "ghs_", "ghr_", "github_pat_", "glpat-"})
    if (user.starts_with(prefix)) return true;
  // Shorter names pass for ordinary users. "deploy-user-for-builds" is long enough at 22
  // characters but has no digit, so it is no token either; with a "7" at its end it would be one.
  if (user.size() < 20) return false;
  bool digit = false;
  for (char c : user) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool number = c >= '0' && c <= '9';
    if (!letter && !number && c != '_' && c != '-') return false;
    digit = digit || number;
  }
  return digit;
}

// An address as list_remotes shows it, with "***" in place of a secret.
bool has_masked_credentials(std::string_view url) {
  // These are the two shapes mask_url_password produces: "***" alone for a token, "user:***" for a
  // password. Keep them in step with it, or a masked address would be stored as it is.
  auto userinfo = url_userinfo(url);
  return userinfo && (*userinfo == "***" || userinfo->ends_with(":***"));
}

// A masked address that comes back unchanged stands for the stored one, so
// its secret is kept; any other address holding the mask is refused rather
// than "***" being stored as the password.
std::expected<std::string, std::string> stored_url_behind_mask(const std::string& root,
                                                               const std::string& name,
                                                               const std::string& url,
                                                               bool adding) {
  // A remote being added has no stored address the mask could stand for.
  if (!adding) {
    auto stored = run_git_output(root, {"config", "--get", "remote." + name + ".url"});
    if (stored && stored->success()) {
      std::string stored_url(trim(to_valid_utf8(stored->stdout_bytes)));
      if (mask_url_password(stored_url) == url) return stored_url;
    }
  }
  return std::unexpected(std::string(
      "The remote URL holds a hidden password (***). Enter the password again or remove it from "
      "the URL."));
}

// Answers the root. git itself refuses to add a remote that exists or to
// change one that does not, so whether the name is taken is looked up only
// when git refused, or when the URL is refused first: its answer outranks
// the URL's.
std::expected<std::string, std::string> change_remote(const std::string& path,
                                                      const std::string& name, std::string_view url,
                                                      bool adding) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  std::string valid_name(trim(name));
  if (!has_remote_name_shape(valid_name))
    return std::unexpected(std::string("Invalid remote name."));
  // must_exist is the opposite of adding: a new remote must not exist yet, an updated one must.
  auto checked_name = [&]() { return validate_remote_name(root, valid_name, !adding); };
  auto valid_url = validate_remote_url(url);
  if (!valid_url) {
    QUARN_TRY([[maybe_unused]] std::string checked, checked_name());
    return std::unexpected(std::move(valid_url.error()));
  }
  if (has_masked_credentials(*valid_url)) {
    // From here on valid_url holds the real address, so args may carry a secret and should stay
    // out of the log.
    QUARN_TRY(valid_url, stored_url_behind_mask(root, valid_name, *valid_url, adding));
  }
  auto args = adding ? add_remote_args(valid_name, *valid_url)
                     : set_remote_url_args(valid_name, *valid_url);
  auto changed = run_git(root, args);
  if (!changed) {
    // Adding "origin" twice ends here: git refuses, and the lookup answers "Remote 'origin'
    // already exists." If the name passes, git's own message is returned.
    QUARN_TRY([[maybe_unused]] std::string checked, checked_name());
    return std::unexpected(std::move(changed.error()));
  }
  return root;
}

void log_list_remotes(std::string_view path) {
  log_info(remote_log_target, "list_remotes invoked: path={}", debug_quote(path));
}

// The remotes of the repository at `root`, passwords masked.
std::expected<std::vector<GitRemote>, std::string> read_remote_list(const std::string& root) {
  QUARN_TRY(std::string output, run_git(root, remote_list_args()));
  std::vector<GitRemote> remotes = parse_remote_list(output);
  for (GitRemote& remote : remotes) {
    // Masking comes after parsing, when a missing push URL has already been copied from the fetch
    // URL, so both fields are covered.
    remote.fetch_url = mask_url_password(remote.fetch_url);
    remote.push_url = mask_url_password(remote.push_url);
  }
  return remotes;
}

std::expected<std::vector<GitRemote>, std::string> remove_remote(std::string_view path,
                                                                 std::string_view name) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  log_info(remote_log_target, "remove_remote resolved repository: {}", root);
  QUARN_TRY(std::string valid_name, validate_remote_name(root, name, true));
  log_info(remote_log_target, "remove_remote validated remote: {}", valid_name);
  QUARN_TRY([[maybe_unused]] std::string output, run_git(root, remove_remote_args(valid_name)));
  log_info(remote_log_target, "remove_remote git command succeeded: {}", valid_name);
  QUARN_TRY(auto remotes, list_remotes(path));
  log_info(remote_log_target, "remove_remote completed; remaining={}", quoted_names(remotes));
  return remotes;
}

// The remote of the current branch, else "origin"; never an error.
std::string default_remote_name(const std::string& root) {
  auto branch = current_branch_name(root);
  if (!branch) return "origin";
  // For branch "main" this reads branch.main.remote; git config fails when the key is unset, which
  // leads to "origin" too.
  ProcessSpec spec = git_command_in(root, {"config", "branch." + *branch + ".remote"});
  auto output = run_git_command(spec);
  if (!output || !output->success()) return "origin";
  std::string name(trim(to_valid_utf8(output->stdout_bytes)));
  return name.empty() ? "origin" : name;
}

std::optional<std::string> remote_url(const std::string& root, const std::string& name, bool push) {
  return push ? get_remote_push_url(root, name) : get_remote_fetch_url(root, name);
}

std::expected<std::optional<std::string>, std::string> get_remote_url(
    std::string_view path, const std::optional<std::string>& remote, bool push) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  std::string name;
  // A blank name counts as none given. A given name must exist, or the call fails instead of
  // falling back to the default.
  if (remote && !trim(*remote).empty()) {
    QUARN_TRY(name, validate_remote_name(root, *remote, true));
  } else {
    name = default_remote_name(root);
  }
  if (auto url = remote_url(root, name, push)) return url;
  // The default may name a remote that does not exist. If the only remote is "upstream" and the
  // branch has none set, "origin" finds nothing and the URL of "upstream" is returned.
  auto first = first_configured_remote(root);
  if (!first || *first == name) return std::nullopt;
  return remote_url(root, *first, push);
}

CommandResult change_remote_command(CommandContext& call, bool adding) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto name, read_arg<std::string>(call, "name"));
  QUARN_TRY(auto url, read_arg<std::string>(call, "url"));
  QUARN_TRY(std::string root, change_remote(path, name, url, adding));
  log_list_remotes(path);
  QUARN_TRY(auto remotes, read_remote_list(root));
  return Json(remotes);
}

}  // namespace

std::vector<GitRemote> parse_remote_list(std::string_view output) {
  // The two lists grow together, so an index means the same remote in both.
  std::vector<std::string> names;
  std::vector<RemoteUrls> urls;
  const std::string text = to_valid_utf8(output);
  for (std::string_view line : split_output_lines(text)) {
    auto fields = split_fields(line, '\t', 2);
    std::string name(trim(fields[0]));
    if (name.empty()) continue;
    // git prints the lines of one remote together, so comparing with the last name is enough to
    // see where a new one begins.
    if (names.empty() || names.back() != name) {
      names.push_back(name);
      urls.emplace_back();
    }
    RemoteUrls& entry = urls.back();
    std::string_view url = fields[1];
    if (strip_suffix(url, " (fetch)")) {
      // The first address of each kind wins, so a remote with several push URLs shows just one.
      if (!entry.fetch) entry.fetch = std::string(trim(url));
    } else if (strip_suffix(url, " (push)")) {
      if (!entry.push) entry.push = std::string(trim(url));
    }
  }
  std::vector<GitRemote> remotes;
  remotes.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A remote without a fetch line gets its own name as the address, and one without a push line
    // pushes where it fetches: "backup" with neither has "backup" for both.
    std::string fetch = urls[i].fetch.value_or(names[i]);
    std::string push = urls[i].push.value_or(fetch);
    remotes.push_back({names[i], std::move(fetch), std::move(push)});
  }
  return remotes;
}

std::string mask_url_password(std::string_view url) {
  std::size_t separator = url.find("://");
  if (separator == std::string_view::npos) return std::string(url);
  std::size_t authority_start = separator + 3;
  std::size_t authority_end = url.find_first_of("/?#", authority_start);
  if (authority_end == std::string_view::npos) authority_end = url.size();
  std::string_view authority = url.substr(authority_start, authority_end - authority_start);
  std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  // The first colon splits user from password, so further colons in the password are hidden as
  // well.
  std::size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos && is_web_url(url) &&
      looks_like_token(authority.substr(0, at))) {
    return std::string(url.substr(0, authority_start)) + "***" +
           std::string(url.substr(authority_start + at));
  }
  if (colon == std::string_view::npos || colon + 1 == at) return std::string(url);
  std::string masked(url.substr(0, authority_start + colon + 1));
  masked += "***";
  masked += url.substr(authority_start + at);
  return masked;
}

std::expected<std::vector<GitRemote>, std::string> list_remotes(std::string_view path) {
  log_list_remotes(path);
  QUARN_TRY(std::string root, resolve_repo_root(path));
  return read_remote_list(root);
}

CommandResult list_remotes_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto remotes, list_remotes(path));
  return Json(remotes);
}

CommandResult add_remote_command(CommandContext& call) { return change_remote_command(call, true); }

CommandResult update_remote_command(CommandContext& call) {
  return change_remote_command(call, false);
}

CommandResult remove_remote_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto name, read_arg<std::string>(call, "name"));
  log_info(remote_log_target, "remove_remote invoked: path={}, name={}", debug_quote(path),
           debug_quote(name));
  // The result is checked by hand so that the error can be logged before it is returned.
  auto remotes = remove_remote(path, name);
  if (!remotes) {
    log_error(remote_log_target, "remove_remote failed: {}", remotes.error());
    return std::unexpected(std::move(remotes.error()));
  }
  return Json(*remotes);
}

CommandResult get_remote_url_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto remote, read_arg<std::optional<std::string>>(call, "remote"));
  QUARN_TRY(auto push, read_arg<std::optional<bool>>(call, "push"));
  QUARN_TRY(auto url, get_remote_url(path, remote, push.value_or(false)));
  // Finding no URL is a normal answer, sent as null rather than as an error.
  if (!url) return Json(nullptr);
  return Json(mask_url_password(*url));
}

}  // namespace quarn
