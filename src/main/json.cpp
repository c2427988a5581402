/*
 * Turns a Json tree into compact text, walking objects and arrays itself and leaving scalars to
 * the nlohmann serializer, with both appending to one string. Walking the tree here lets a binary
 * value tagged by prewritten_json be copied in as it stands at any depth. Object keys go through
 * append_json_string, which escapes valid UTF-8 directly and hands malformed text to a serializer
 * that replaces the bad sequences.
 */
#include "main/json.h"

#include <cstdint>

#include "main/text.h"

namespace quarn {
namespace {

using Serializer = nlohmann::detail::serializer<Json>;

// Marks a binary value as JSON text written beforehand; no result carries
// binary data otherwise.
constexpr std::uint64_t prewritten_subtype = 0x71;

// Copies unescaped text in runs: plain marks the start of the run not yet written, and it is
// flushed whenever a character needs an escape. The caller adds the quotes.
void append_escaped(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::size_t plain = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Unsigned matters: as a negative char, a byte from 0x80 up would compare below 0x20 and
    // multi-byte UTF-8 would be escaped byte by byte.
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(plain, at - plain));
    plain = at + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  out.append(text.substr(plain));
}

class Writer {
 public:
  explicit Writer(std::string& out)
      : out_(out),
        serializer_(nlohmann::detail::output_adapter<char>(out), ' ',
                    Json::error_handler_t::replace) {}

  // Recurses once per nesting level.
  void value(const Json& value) {
    switch (value.type()) {
      case Json::value_t::object: {
        out_ += '{';
        bool first = true;
        for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
          if (!first) out_ += ',';
          first = false;
          append_json_string(out_, key);
          out_ += ':';
          this->value(item);
        }
        out_ += '}';
        return;
      }
      case Json::value_t::array: {
        out_ += '[';
        bool first = true;
        for (const Json& item : value.get_ref<const Json::array_t&>()) {
          if (!first) out_ += ',';
          first = false;
          this->value(item);
        }
        out_ += ']';
        return;
      }
      case Json::value_t::binary: {
        const Json::binary_t& bytes = value.get_binary();
        // The bytes go out without quotes or checks, so the result is valid JSON only if the
        // prewritten text was. Other binary values fall through to the serializer.
        if (bytes.has_subtype() && bytes.subtype() == prewritten_subtype) {
          out_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
          return;
        }
        break;
      }
      default:
        break;
    }
    // The serializer appends to the same string as this writer.
    serializer_.dump(value, false, false, 0);
  }

 private:
  std::string& out_;
  Serializer serializer_;
};

}  // namespace

std::string write_json(const Json& value) {
  std::string text;
  text.reserve(128);
  Writer(text).value(value);
  return text;
}

Json prewritten_json(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // The text is copied into the value, so the view may end afterwards.
  return Json::binary(Json::binary_t::container_type(bytes, bytes + text.size()),
                      prewritten_subtype);
}

void append_json_string(std::string& out, std::string_view text) {
  if (!is_valid_utf8(text)) {
    // Rare: the serializer's own replacement of malformed sequences.
    Serializer(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace)
        .dump(Json(std::string(text)), false, false, 0);
    return;
  }
  out += '"';
  append_escaped(out, text);
  out += '"';
}

}  // namespace quarn
