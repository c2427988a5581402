#include "telemetry/secret_scrub.h"

#include <array>
#include <cctype>

#include "core/text.h"

namespace quarn {
namespace {

bool is_token_byte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Header texts such as "Authorization: Basic dTpw": the whole value goes, up
// to the end of the line, since schemes put the secret after a word.
std::string scrub_header_values(std::string_view text) {
  static constexpr std::array<std::string_view, 2> names = {"authorization:", "private-token:"};
  const std::string lower = ascii_lower(text);
  std::string out;
  std::size_t copied = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t found = std::string::npos;
    std::size_t name_length = 0;
    for (std::string_view name : names) {
      std::size_t hit = lower.find(name, at);
      if (hit < found) {
        found = hit;
        name_length = name.size();
      }
    }
    if (found == std::string::npos) break;
    std::size_t value = found + name_length;
    while (value < text.size() && is_blank(text[value])) ++value;
    std::size_t end = value;
    while (end < text.size() && !is_line_end(text[end])) ++end;
    if (end > value) {
      out.append(text.substr(copied, value - copied));
      out += redacted_text;
      copied = end;
    }
    at = std::max(end, found + name_length);
  }
  out.append(text.substr(copied));
  return out;
}

bool ends_authority(char c) {
  return c == '/' || c == '?' || c == '#' || c == '"' || c == '\'' || c == '<' || c == '>' ||
         std::isspace(static_cast<unsigned char>(c)) != 0;
}

// "https://user:secret@host/..." keeps the scheme and the host.
std::string scrub_url_credentials(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  std::size_t at = 0;
  while ((at = text.find("://", at)) != std::string_view::npos) {
    std::size_t start = at + 3;
    std::size_t end = start;
    while (end < text.size() && !ends_authority(text[end])) ++end;
    std::size_t last_at = text.substr(start, end - start).rfind('@');
    if (last_at != std::string_view::npos && last_at > 0) {
      out.append(text.substr(copied, start - copied));
      out += redacted_text;
      copied = start + last_at;
    }
    at = end;
  }
  out.append(text.substr(copied));
  return out;
}

bool is_credential_byte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_' ||
         c == '~' || c == '+' || c == '/' || c == '=';
}

// "Bearer eyJ..." outside a header text, as a service's error may quote it.
std::string scrub_bearer_credentials(std::string_view text) {
  static constexpr std::string_view word = "bearer";
  const std::string lower = ascii_lower(text);
  std::string out;
  std::size_t copied = 0;
  std::size_t at = 0;
  while ((at = lower.find(word, at)) != std::string::npos) {
    std::size_t value = at + word.size();
    bool word_start = at == 0 || !is_token_byte(text[at - 1]);
    std::size_t blank = value;
    while (blank < text.size() && is_blank(text[blank])) ++blank;
    std::size_t end = blank;
    while (end < text.size() && is_credential_byte(text[end])) ++end;
    if (word_start && blank > value && end > blank) {
      out.append(text.substr(copied, blank - copied));
      out += redacted_text;
      copied = end;
    }
    at = std::max(end, value);
  }
  out.append(text.substr(copied));
  return out;
}

// Personal access tokens of GitHub and GitLab and API keys of the AI
// services carry a fixed prefix; a word that starts with one and runs on for
// a token's length is taken for a token.
std::string scrub_token_words(std::string_view text) {
  static constexpr std::array<std::string_view, 8> prefixes = {
      "ghp_", "gho_", "ghu_", "ghs_", "ghr_", "github_pat_", "glpat-", "sk-"};
  constexpr std::size_t min_token_tail = 8;
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (!is_token_byte(text[at])) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && is_token_byte(text[end])) ++end;
    std::string_view token = text.substr(at, end - at);
    bool secret = false;
    for (std::string_view prefix : prefixes) {
      if (token.starts_with(prefix) && token.size() >= prefix.size() + min_token_tail)
        secret = true;
    }
    if (secret) {
      out += redacted_text;
    } else {
      out.append(token);
    }
    at = end;
  }
  return out;
}

}  // namespace

std::string scrub_secrets(std::string_view text) {
  std::string scrubbed = scrub_header_values(text);
  scrubbed = scrub_url_credentials(scrubbed);
  scrubbed = scrub_bearer_credentials(scrubbed);
  return scrub_token_words(scrubbed);
}

}  // namespace quarn
