/*
 * Trims, checks, repairs and cuts byte strings that should be UTF-8 but may not be. One decoding
 * step, utf8_sequence_at, decides what is malformed; the validity check, the break finder and the
 * repair share it, so they agree on where bad bytes start. No state is kept between calls.
 * Functions that return a view point into the caller's text, which must outlive the result.
 */
#include "core/text.h"

#include <cstdint>
#include <cstring>

namespace quarn {
namespace {

// Length of a white-space character (ASCII or the Unicode White_Space set)
// starting at `at`, or 0.
std::size_t space_at(std::string_view text, std::size_t at) {
  unsigned char c = static_cast<unsigned char>(text[at]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c < 0x80) return 0;
  // Past the end this reads as 0, which matches no pattern below, so a cut-off character is not a
  // space.
  auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
  };
  if (c == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
  if (c == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;
  if (c == 0xE2 && byte(1) == 0x80 &&
      ((byte(2) >= 0x80 && byte(2) <= 0x8A) || byte(2) == 0xA8 || byte(2) == 0xA9 ||
       byte(2) == 0xAF))
    return 3;
  if (c == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;
  if (c == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;
  return 0;
}

bool is_continuation(std::string_view text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

}  // namespace

std::string_view trim_end(std::string_view text) {
  // Walk forward so multi-byte spaces are recognised from their first byte.
  std::size_t end = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t space = space_at(text, at);
    if (space > 0) {
      at += space;
      continue;
    }
    ++at;
    while (is_continuation(text, at)) ++at;
    // Only a non-space moves the end, so inner spaces stay and trailing ones fall off: "a b " sets
    // it to 1, then 3.
    end = at;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t space = space_at(text, start);
    if (space == 0) break;
    start += space;
  }
  return trim_end(text.substr(start));
}

namespace {

// Length of the well-formed UTF-8 sequence that starts at `at`, or 0 when it
// is malformed; then `replaced` is how many bytes one U+FFFD stands for (the
// longest prefix a streaming decoder accepts, at least one byte).
std::size_t utf8_sequence_at(std::string_view bytes, std::size_t at, std::size_t& replaced) {
  unsigned char c = static_cast<unsigned char>(bytes[at]);
  if (c < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t min = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    min = 0x10000;
  }
  std::size_t valid = 0;
  if (length > 0) {
    // Keeps the lead byte's payload bits: the mask is 0x1F for length 2, 0x0F for 3 and 0x07 for
    // 4.
    std::uint32_t code = c & (0xFF >> (length + 1));
    valid = 1;
    while (valid < length && is_continuation(bytes, at + valid)) {
      code = (code << 6) | (static_cast<unsigned char>(bytes[at + valid]) & 0x3F);
      ++valid;
      // Reject overlong forms, surrogates and values past U+10FFFF as soon
      // as the second byte shows them, like a streaming decoder does.
      if (valid == 2) {
        // Zeros stand in for the bits not yet read. ED A0 gives 0x360, shifted by 6 to 0xD800, a
        // surrogate, so only ED is replaced and A0 is judged anew.
        std::uint32_t partial = code << (6 * (length - 2));
        if (partial < min || (partial >= 0xD800 && partial <= 0xDFFF) || partial > 0x10FFFF) {
          valid = 1;
          break;
        }
      }
    }
  }
  if (length > 0 && valid == length) return length;
  // E2 82 followed by a letter counts as two bytes; FF, which cannot lead, counts as one, so a
  // caller's loop moves on.
  replaced = valid > 0 ? valid : 1;
  return 0;
}

// Where the first malformed sequence starts, or the size when there is none.
std::size_t valid_utf8_prefix(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Plain ASCII, eight bytes at a time.
    while (at + 8 <= bytes.size()) {
      std::uint64_t word = 0;
      // Copying allows any alignment, and the mask tests the top bit of each byte, so byte order
      // does not matter.
      std::memcpy(&word, bytes.data() + at, sizeof word);
      if ((word & 0x8080808080808080ULL) != 0) break;
      at += 8;
    }
    if (at >= bytes.size()) break;
    std::size_t replaced = 0;
    std::size_t length = utf8_sequence_at(bytes, at, replaced);
    if (length == 0) return at;
    at += length;
  }
  return bytes.size();
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) { return valid_utf8_prefix(bytes) == bytes.size(); }

Utf8Break find_utf8_break(std::string_view bytes) {
  Utf8Break found;
  found.valid = valid_utf8_prefix(bytes);
  if (found.valid == bytes.size()) return found;
  std::size_t replaced = 0;
  (void)utf8_sequence_at(bytes, found.valid, replaced);
  found.invalid = replaced;
  unsigned char lead = static_cast<unsigned char>(bytes[found.valid]);
  // Bad bytes that reach the end after a possible lead may be completed by more input: a final E2
  // 82 qualifies, a final FF does not.
  found.cut_short = lead >= 0xC2 && lead <= 0xF4 && found.valid + replaced == bytes.size();
  return found;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::size_t at = valid_utf8_prefix(bytes);
  std::string out(bytes.substr(0, at));
  if (at == bytes.size()) return out;
  out.reserve(bytes.size() + 2);
  while (at < bytes.size()) {
    std::size_t replaced = 0;
    std::size_t length = utf8_sequence_at(bytes, at, replaced);
    if (length > 0) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out += "\xEF\xBF\xBD";
      at += replaced;
    }
  }
  return out;
}

std::string decoded_trimmed(std::string_view bytes) {
  // The trimmed view points into the temporary, which lives until the returned string has copied
  // it.
  return std::string(trim(to_valid_utf8(bytes)));
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

bool has_control_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F; C2 A0, the no-break space, is not counted.
    if (byte == 0xC2 && at + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[at + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

bool has_binary_marker(std::string_view bytes) {
  constexpr std::size_t probe_length = 8000;
  // A NUL beyond the probed bytes goes unnoticed.
  return bytes.substr(0, probe_length).find('\0') != std::string_view::npos;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // This indexes the first byte dropped; while that is a continuation byte the cut would split a
  // character, so it moves back. 61 C3 A9 limited to 2 keeps only 61.
  std::size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

void keep_tail(std::string& text, std::size_t limit) {
  if (text.size() <= limit) return;
  std::size_t start = text.size() - limit;
  std::size_t line_end = text.find('\n', start);
  // Skips the partial first line: "one\ntwo\nthree" with limit 7 starts at 6, finds the newline at
  // 7 and keeps "three". With no later line to start from, exactly the last `limit` bytes stay,
  // even from mid-line.
  if (line_end != std::string::npos && line_end + 1 < text.size()) start = line_end + 1;
  text.erase(0, start);
}

}  // namespace quarn
