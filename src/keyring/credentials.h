// User names, passwords and tokens in the desktop's Secret Service keyring,
// never in files of the program: one item per caller-chosen key, holding a
// StoredCredential as compact JSON. The store runs `secret-tool` when it is
// installed and talks to the Secret Service through libsecret when it is
// not; both use the same item attributes, so either finds what the other
// stored. One process-wide lock runs the operations one at a time.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/command.h"
#include "core/json_read.h"

namespace quarn {

inline constexpr std::string_view keyring_service = "wobry_pel_vark";
inline constexpr std::string_view keyring_label = "Quarn credentials";

struct StoredCredential {
  std::string username;
  std::string password;
  std::optional<std::string> mode;  // "token" or "credentials"
};

template <>
struct JsonRecord<StoredCredential> {
  static constexpr std::string_view name = "StoredCredential";
  static constexpr auto fields =
      std::make_tuple(json_field("username", &StoredCredential::username),
                      json_field("password", &StoredCredential::password),
                      json_omitted_field("mode", &StoredCredential::mode));
};

// Reads the keyring's text; duplicate fields are refused like wrong types.
std::expected<StoredCredential, std::string> read_stored_credential(std::string_view text);

// Nothing stored under the key answers nullopt, not an error.
std::expected<std::optional<StoredCredential>, std::string> cred_load(const std::string& key);
// Any mode other than exactly "token" is stored as "credentials".
std::expected<void, std::string> cred_save(const std::string& key, const std::string& username,
                                           const std::string& password,
                                           const std::optional<std::string>& mode);
// Succeeds also when nothing was stored, and only when no item is left under
// the key afterwards (a locked one included).
std::expected<void, std::string> cred_delete(const std::string& key);

CommandResult cred_load_command(CommandContext& call);
CommandResult cred_save_command(CommandContext& call);
CommandResult cred_delete_command(CommandContext& call);

}  // namespace quarn
