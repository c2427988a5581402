/*
 * Loads, saves and deletes credential records in the system keyring. The work goes to the
 * secret-tool program; when that program is not found, the same request is made through libsecret
 * instead. A record is JSON text, and on loading it is checked for valid UTF-8 and for bad or
 * repeated fields before it is used. One process-wide lock is held for the whole of a load, save
 * or delete, so these never overlap within the process. The command functions read their
 * arguments, call these operations and answer in JSON.
 */
#include "keyring/credentials.h"

#include <libsecret/secret.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "core/process.h"
#include "core/text.h"

namespace quarn {
namespace {

// Why a delete that the keyring did not refuse still failed.
constexpr std::string_view still_stored_detail =
    "the item is still stored (the keyring may be locked)";

// Being local to the function, the mutex is created on first use and does not depend on the order
// in which globals are set up. It is not recursive: code that holds it must not call cred_load,
// cred_save or cred_delete.
std::mutex& keychain_lock() {
  static std::mutex lock;
  return lock;
}

// secret-tool reads its options with GOption, which would take a key such as
// "--help" for an option (and answer with its usage text instead of storing
// anything); "--" ends the options before the attributes.
ProcessSpec secret_tool(std::vector<std::string> args, const std::string& key) {
  ProcessSpec spec;
  spec.program = "secret-tool";
  spec.args = std::move(args);
  // `args` must hold the action and its options alone, as they have to stand before "--". A lookup
  // of key "a" runs as: lookup -- service, the service name, username a.
  spec.arg("--").arg("service").arg(std::string(keyring_service)).arg("username").arg(key);
  return spec;
}

std::string helper_start_error(const SystemError& error) {
  return "Could not start the system keychain helper: " + error.text();
}

std::string with_detail(std::string_view message, std::string_view stderr_bytes) {
  // The bytes are made valid UTF-8 first, since the message ends up in text shown elsewhere in the
  // program. Blank error output closes the message with a full stop instead of a colon and nothing
  // after it.
  std::string detail(trim(to_valid_utf8(stderr_bytes)));
  if (detail.empty()) return std::string(message) + ".";
  return std::string(message) + ": " + detail;
}

// The message a strict UTF-8 decoder gives for the first invalid sequence.
std::optional<std::string> utf8_error(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c < 0x80) {
      ++at;
      continue;
    }
    // The length follows from the first byte. C0 and C1 could only begin overlong forms, F5 and
    // above lie past the last code point, and 80 to BF cannot begin a sequence, so these get
    // length 0.
    std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                         : c >= 0xE0 && c <= 0xEF ? 3
                         : c >= 0xF0 && c <= 0xF4 ? 4
                                                  : 0;
    // Counts the bytes accepted so far, the first one included; it stays 0 when the first byte is
    // itself wrong.
    std::size_t valid = length == 0 ? 0 : 1;
    while (valid > 0 && valid < length && at + valid < bytes.size()) {
      unsigned char next = static_cast<unsigned char>(bytes[at + valid]);
      unsigned char low = 0x80;
      unsigned char high = 0xBF;
      // Only the second byte can have a narrower range: after E0 and F0 it rules out overlong
      // forms, after ED the surrogates, and after F4 code points above U+10FFFF.
      if (valid == 1) {
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
      }
      if (next < low || next > high) break;
      ++valid;
    }
    if (length > 0 && valid == length) {
      at += length;
      continue;
    }
    // The text ended while the sequence was still correct. "ab" followed by E2 82 has length 3,
    // two valid bytes and `at` 2, and reports an incomplete sequence from index 2.
    if (length > 0 && at + valid == bytes.size()) {
      return "incomplete utf-8 byte sequence from index " + std::to_string(at);
    }
    // A wrong byte came before the end: E2 82 41 reports 2 bytes from index 0. A wrong first byte
    // has no valid bytes and is counted as 1.
    return "invalid utf-8 sequence of " + std::to_string(valid == 0 ? 1 : valid) +
           " bytes from index " + std::to_string(at);
  }
  return std::nullopt;
}

// One member of a top-level JSON object: its key, where the key ends, and
// the text of its value.
struct ObjectMember {
  std::string key;
  // The offset just past the key's closing quote, which text_position turns into the place of a
  // repeated field.
  std::size_t key_end;
  // A view into the scanned text, so that text must outlive the member.
  std::string_view value;
};

// The members of a top-level object in text order (the JSON parser keeps
// only the last of two equal keys). Used on text that already parsed.
class ObjectMembers {
 public:
  explicit ObjectMembers(std::string_view text) : text_(text) {}

  // Walks the text once from `at_`, which is never reset, so an object of this class is good for
  // one call. {"a":1,"a":2} gives two members "a" with key ends 4 and 10 and the values 1 and 2.
  // Text that is not an object gives nothing.
  std::optional<std::vector<ObjectMember>> read() {
    std::vector<ObjectMember> members;
    skip_space();
    if (!consume('{')) return std::nullopt;
    skip_space();
    if (consume('}')) return members;
    while (true) {
      skip_space();
      if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
      std::string key = read_key();
      std::size_t key_end = at_;
      skip_space();
      if (!consume(':')) return std::nullopt;
      skip_space();
      std::size_t value_start = at_;
      skip_value();
      members.push_back({key, key_end, text_.substr(value_start, at_ - value_start)});
      skip_space();
      if (consume('}')) return members;
      if (!consume(',')) return std::nullopt;
    }
  }

 private:
  // Moves on only when the character matches, so a caller can try "}" and then "," at the same
  // place.
  bool consume(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  void skip_space() {
    while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string::npos)
      ++at_;
  }
  std::string read_key() {
    std::size_t start = at_;
    skip_string();
    auto decoded = Json::parse(text_.substr(start, at_ - start), nullptr, false);
    return decoded.is_string() ? decoded.get<std::string>() : std::string();
  }
  // Starts on the opening quote and ends just past the closing one. A backslash skips two
  // characters, so an escaped quote does not end the string.
  void skip_string() {
    ++at_;
    while (at_ < text_.size() && text_[at_] != '"') at_ += text_[at_] == '\\' ? 2 : 1;
    ++at_;
  }
  void skip_value() {
    if (at_ >= text_.size()) return;
    if (text_[at_] == '"') return skip_string();
    if (text_[at_] == '{' || text_[at_] == '[') {
      // Braces and brackets share one counter, which is enough because the text is known to be
      // well formed. Strings are skipped whole, so a bracket inside one does not change the depth.
      int depth = 0;
      while (at_ < text_.size()) {
        char c = text_[at_];
        if (c == '"') {
          skip_string();
          continue;
        }
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') --depth;
        ++at_;
        if (depth == 0) return;
      }
      return;
    }
    // A number, true, false or null has no closing mark and runs to the next delimiter.
    while (at_ < text_.size() &&
           std::string_view(",}] \t\r\n").find(text_[at_]) == std::string::npos)
      ++at_;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The error a field's value gives its reader, if any.
std::optional<JsonReadError> field_error(const std::string& key, std::string_view value) {
  // The value is parsed on its own, apart from the rest of the record. "mode" may be null or a
  // string; the other fields must be strings.
  auto parsed = Json::parse(value, nullptr, false);
  std::optional<JsonReadError> error;
  if (key == "mode") {
    if (auto read = JsonReader<std::optional<std::string>>::read(parsed); !read)
      error = read.error();
  } else if (auto read = JsonReader<std::string>::read(parsed); !read) {
    error = read.error();
  }
  // The reader saw a bare value, so the error does not name its field until the key is added to
  // the path.
  if (error) error->path.emplace_back(key);
  return error;
}

std::string text_position(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start);
}

// Reads the record the way a streaming reader meets the fields: a bad value
// or a repeated field is reported where it first appears.
std::expected<StoredCredential, std::string> read_credential_text(std::string_view text) {
  // Text that does not parse goes straight to the full reader for its error, because ObjectMembers
  // relies on well-formed text.
  if (!parse_json_text(text)) return read_json_text<StoredCredential>(text);
  auto members = ObjectMembers(text).read();
  if (!members) return read_json_text<StoredCredential>(text);
  std::vector<std::string> seen;
  for (const auto& member : *members) {
    // Unknown fields are passed over, even when they are repeated or hold a value of another type.
    if (member.key != "username" && member.key != "password" && member.key != "mode") continue;
    // Repetition is tested before the value, so a second "password" is reported as a duplicate
    // even if its value is also bad.
    if (std::find(seen.begin(), seen.end(), member.key) != seen.end()) {
      return std::unexpected("duplicate field `" + member.key + "`" +
                             text_position(text, member.key_end));
    }
    seen.push_back(member.key);
    if (auto error = field_error(member.key, member.value)) {
      return std::unexpected(json_text_error(text, *error));
    }
  }
  // The loop sees only fields that are present; a missing one is left for this read to judge.
  return read_json_text<StoredCredential>(text);
}

// The Secret Service side: items carry the attributes secret-tool gives
// them (its generic schema, service and username), so the two paths see the
// same items.
const SecretSchema* keyring_schema() {
  // Matching ignores the schema name, so items are found by their two attributes even if they were
  // stored under another schema. The entry with a null name ends the attribute list, and the
  // schema is static because the returned pointer has to stay valid.
  static const SecretSchema schema = {
      "org.freedesktop.Secret.Generic",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
  };
  return &schema;
}

// unique_ptr calls its deleter only for a pointer that is not null, so none of these deleters
// tests for it.
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

std::string error_text(GError* error) {
  return error != nullptr && error->message != nullptr ? error->message : "unknown error";
}

class SecretStoreEntry {
 public:
  // Takes over the caller's reference to the service and releases it when the entry is destroyed.
  SecretStoreEntry(SecretService* service, std::string account)
      : service_(service), account_(std::move(account)) {}

  SecretService* service() const { return service_.get(); }
  // Builds a new table on each call. Where a caller passes attributes().get() straight to
  // libsecret, the table lives until that call returns; a stored raw pointer would dangle.
  std::unique_ptr<GHashTable, HashTableUnref> attributes() const {
    return std::unique_ptr<GHashTable, HashTableUnref>(
        secret_attributes_build(keyring_schema(), "service", std::string(keyring_service).c_str(),
                                "username", account_.c_str(), nullptr));
  }

 private:
  std::unique_ptr<SecretService, GObjectUnref> service_;
  std::string account_;
};

std::expected<SecretStoreEntry, std::string> open_secret_store_entry(std::string_view key) {
  std::string_view account = trim(key);
  // A blank key is refused before the service is contacted. The trimmed key is the one that goes
  // into the attributes.
  if (account.empty()) return std::unexpected("No key provided for the credentials.");
  GError* raw_error = nullptr;
  SecretService* service =
      secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw_error);
  // Takes ownership before the test, so the error is freed on every way out while `raw_error`
  // stays readable until then.
  ErrorPtr error(raw_error);
  if (service == nullptr) return std::unexpected("Keychain unavailable: " + error_text(raw_error));
  return SecretStoreEntry(service, std::string(account));
}

std::expected<std::optional<StoredCredential>, std::string> load_from_secret_service(
    const std::string& key) {
  QUARN_TRY(SecretStoreEntry entry, open_secret_store_entry(key));
  GError* raw_error = nullptr;
  std::unique_ptr<SecretValue, SecretValueUnref> value(secret_service_lookup_sync(
      entry.service(), keyring_schema(), entry.attributes().get(), nullptr, &raw_error));
  ErrorPtr error(raw_error);
  // A null value can mean a failure or no such item, so the error has to be tested first; after
  // that a null value means nothing is stored.
  if (raw_error != nullptr)
    return std::unexpected("Keychain access failed: " + error_text(raw_error));
  if (!value) return std::optional<StoredCredential>{};
  gsize length = 0;
  // The bytes belong to `value`, and `secret` is a view of them, so `value` must live until the
  // record has been read.
  const gchar* bytes = secret_value_get(value.get(), &length);
  std::string_view secret(bytes, length);
  if (auto invalid = utf8_error(secret))
    return std::unexpected("Keychain access failed: " + *invalid);
  QUARN_TRY(StoredCredential credential, read_stored_credential(secret));
  return std::optional<StoredCredential>{std::move(credential)};
}

std::expected<void, std::string> save_to_secret_service(const std::string& key,
                                                        const std::string& secret) {
  QUARN_TRY(SecretStoreEntry entry, open_secret_store_entry(key));
  std::unique_ptr<SecretValue, SecretValueUnref> value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* raw_error = nullptr;
  // Storing under attributes that already exist in the collection updates that item, so saving a
  // key again replaces its record.
  gboolean stored = secret_service_store_sync(
      entry.service(), keyring_schema(), entry.attributes().get(), SECRET_COLLECTION_DEFAULT,
      std::string(keyring_label).c_str(), value.get(), nullptr, &raw_error);
  ErrorPtr error(raw_error);
  if (!stored) return std::unexpected("Saving to keychain failed: " + error_text(raw_error));
  return {};
}

std::expected<void, std::string> delete_from_secret_service(const std::string& key) {
  QUARN_TRY(SecretStoreEntry entry, open_secret_store_entry(key));
  GError* raw_error = nullptr;
  secret_service_clear_sync(entry.service(), keyring_schema(), entry.attributes().get(), nullptr,
                            &raw_error);
  ErrorPtr error(raw_error);
  // The result of the clear is not used, since it is false for an absent item too; only an error
  // ends the delete here.
  if (raw_error != nullptr)
    return std::unexpected("Deleting from keychain failed: " + error_text(raw_error));
  // Clearing a locked item reports nothing and deletes nothing; only an item
  // that is no longer found, locked or not, was deleted. Nothing is unlocked
  // (or prompted for) to look.
  GList* items =
      secret_service_search_sync(entry.service(), keyring_schema(), entry.attributes().get(),
                                 SECRET_SEARCH_ALL, nullptr, &raw_error);
  // `raw_error` was still null when the search began, as GLib requires, so the two owners never
  // hold the same error.
  ErrorPtr search_error(raw_error);
  if (raw_error != nullptr)
    return std::unexpected("Deleting from keychain failed: " + error_text(raw_error));
  if (items != nullptr) {
    // The caller owns both the list and a reference to each item in it, so both are released
    // before the failure is returned.
    g_list_free_full(items, g_object_unref);
    return std::unexpected("Deleting from keychain failed: " + std::string(still_stored_detail));
  }
  return {};
}

}  // namespace

// Both the helper path and the libsecret path read their text here, so a bad record gives the same
// message whichever path found it.
std::expected<StoredCredential, std::string> read_stored_credential(std::string_view text) {
  auto read = read_credential_text(text);
  if (!read) return std::unexpected("Stored credentials unreadable: " + read.error());
  return std::move(*read);
}

std::expected<std::optional<StoredCredential>, std::string> cred_load(const std::string& key) {
  std::lock_guard lock(keychain_lock());
  ProcessSpec spec = secret_tool({"lookup"}, key);
  auto output = run_process(spec);
  if (!output) {
    // ENOENT before the start means the program was not found. Any other failure is reported, not
    // retried through libsecret.
    if (!output.error().started && output.error().failure.error.code == ENOENT) {
      return load_from_secret_service(key);
    }
    return std::unexpected(helper_start_error(output.error().failure.error));
  }
  if (output->status.code == 0) {
    std::string_view secret = output->stdout_bytes;
    // `secret` is a view of the output, so removing line ends from it below copies nothing;
    // `output` has to stay alive until the record is read.
    if (auto invalid = utf8_error(secret)) {
      return std::unexpected("System keychain returned unreadable data: " + *invalid);
    }
    while (secret.ends_with('\n') || secret.ends_with('\r')) secret.remove_suffix(1);
    QUARN_TRY(StoredCredential credential, read_stored_credential(secret));
    return std::optional<StoredCredential>{std::move(credential)};
  }
  // secret-tool exits with 1 and prints nothing when no item matches, which is an empty result and
  // not an error. The same status with a message is a failure.
  if (output->status.code == 1 && output->stderr_bytes.empty()) {
    return std::optional<StoredCredential>{};
  }
  return std::unexpected(with_detail("System keychain lookup failed", output->stderr_bytes));
}

std::expected<void, std::string> cred_save(const std::string& key, const std::string& username,
                                           const std::string& password,
                                           const std::optional<std::string>& mode) {
  std::lock_guard lock(keychain_lock());
  // Only the exact text "token" is kept as a mode; a missing mode or any other text, "Token"
  // included, is stored as "credentials".
  StoredCredential credential{username, password,
                              mode && *mode == "token" ? "token" : "credentials"};
  std::string secret;
  // An exception from building or writing the JSON becomes an ordinary error result here, before
  // any helper has been started.
  try {
    secret = write_json(Json(credential));
  } catch (const std::exception& error) {
    return std::unexpected("Could not serialize credentials: " + std::string(error.what()));
  }

  ProcessSpec spec = secret_tool({"store", "--label=" + std::string(keyring_label)}, key);
  // secret-tool reads the secret to store from its standard input, so the password does not appear
  // among the program's arguments.
  spec.stdin_mode = StdinMode::pipe;
  spec.stdout_mode = OutputMode::null;
  auto child = ChildProcess::spawn(spec);
  if (!child) {
    // The record is already serialized at this point, so libsecret stores the same text the helper
    // would have received.
    if (child.error().code == ENOENT) return save_to_secret_service(key, secret);
    return std::unexpected(helper_start_error(child.error()));
  }
  if (!child->has_stdin_pipe())
    return std::unexpected("Could not open the system keychain helper input.");
  auto output = child->communicate(secret);
  if (!output) {
    // A failure while writing the input gets its own message, as the helper was running but the
    // record did not reach it in full.
    if (output.error().stage == ChildFailureStage::write_input) {
      return std::unexpected("Could not pass credentials to the system keychain: " +
                             output.error().error.text());
    }
    return std::unexpected("System keychain helper failed: " + output.error().error.text());
  }
  if (output->status.code == 0) return {};
  return std::unexpected(with_detail("Saving to the system keychain failed", output->stderr_bytes));
}

std::expected<void, std::string> cred_delete(const std::string& key) {
  std::lock_guard lock(keychain_lock());
  auto output = run_process(secret_tool({"clear"}, key));
  if (!output) {
    if (!output.error().started && output.error().failure.error.code == ENOENT) {
      return delete_from_secret_service(key);
    }
    return std::unexpected(helper_start_error(output.error().failure.error));
  }
  constexpr std::string_view failed = "Deleting from the system keychain failed";
  // Status 1 is let through with 0 because it can also mean that there was nothing to delete; the
  // search below decides which it was.
  if (output->status.code != 0 && output->status.code != 1) {
    return std::unexpected(with_detail(failed, output->stderr_bytes));
  }
  // Exit status 1 also comes silently from a locked keyring, and with a
  // message from a missing session bus: only an item that is no longer
  // found, locked or not, was deleted. The search unlocks nothing.
  auto search = run_process(secret_tool({"search", "--all"}, key));
  // Success needs a search that ran, exited with 0 and printed nothing. Deleting a key that was
  // never stored therefore succeeds, even though the clear itself exits with 1.
  if (search && search->status.code == 0 && search->stdout_bytes.empty()) return {};
  // From here on the delete has failed, and the order picks the most telling message: the clear's
  // own words, then an item that is still found, then a search that could not run or failed.
  if (!trim(to_valid_utf8(output->stderr_bytes)).empty()) {
    return std::unexpected(with_detail(failed, output->stderr_bytes));
  }
  if (search && search->status.code == 0) {
    return std::unexpected(std::string(failed) + ": " + std::string(still_stored_detail));
  }
  if (!search) return std::unexpected(helper_start_error(search.error().failure.error));
  return std::unexpected(with_detail(failed, search->stderr_bytes));
}

CommandResult cred_load_command(CommandContext& call) {
  QUARN_TRY(std::string key, read_arg<std::string>(call, "key"));
  QUARN_TRY(auto credential, cred_load(key));
  // A key with nothing stored answers null, which the caller can tell apart from an error.
  if (!credential) return Json(nullptr);
  return Json(*credential);
}

CommandResult cred_save_command(CommandContext& call) {
  QUARN_TRY(std::string key, read_arg<std::string>(call, "key"));
  QUARN_TRY(std::string username, read_arg<std::string>(call, "username"));
  QUARN_TRY(std::string password, read_arg<std::string>(call, "password"));
  // The mode is read as optional, so null is accepted; cred_save chooses the stored value.
  QUARN_TRY(std::optional<std::string> mode, read_arg<std::optional<std::string>>(call, "mode"));
  auto saved = cred_save(key, username, password, mode);
  if (!saved) return std::unexpected(std::move(saved.error()));
  return Json(nullptr);
}

// Answers null on success, whether an item was removed or none existed.
CommandResult cred_delete_command(CommandContext& call) {
  QUARN_TRY(std::string key, read_arg<std::string>(call, "key"));
  auto deleted = cred_delete(key);
  if (!deleted) return std::unexpected(std::move(deleted.error()));
  return Json(nullptr);
}

}  // namespace quarn
