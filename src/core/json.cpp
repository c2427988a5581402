#include "core/json.h"

#include <cstdint>

#include "core/text.h"

namespace quarn {
namespace {

using Serializer = nlohmann::detail::serializer<Json>;

// A prewritten value is an object whose one key is this text (a NUL byte
// can't start a field name or a path) holding the JSON text as a string,
// which is moved in and out rather than copied: results of this kind run to
// tens of megabytes.
const std::string& prewritten_key() {
  static const std::string key("\0prewritten", 11);
  return key;
}

const std::string* prewritten_text(const Json& value) {
  if (!value.is_object() || value.size() != 1) return nullptr;
  const auto& [key, text] = value.get_ref<const Json::object_t&>().front();
  if (key != prewritten_key() || !text.is_string()) return nullptr;
  return &text.get_ref<const std::string&>();
}

// The written size of the prewritten parts, plus a little for the rest, so
// the text is allocated once.
std::size_t written_size_estimate(const Json& value) {
  if (const std::string* text = prewritten_text(value)) return text->size();
  std::size_t size = 16;
  if (value.is_object()) {
    for (const auto& [key, item] : value.get_ref<const Json::object_t&>())
      size += key.size() + written_size_estimate(item);
  } else if (value.is_array()) {
    for (const Json& item : value.get_ref<const Json::array_t&>())
      size += written_size_estimate(item);
  }
  return size;
}

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::size_t plain = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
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

  void value(const Json& value) {
    switch (value.type()) {
      case Json::value_t::object: {
        if (const std::string* text = prewritten_text(value)) {
          out_ += *text;
          return;
        }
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
  text.reserve(written_size_estimate(value));
  Writer(text).value(value);
  return text;
}

std::string write_json(Json&& value) {
  if (prewritten_text(value)) {
    return std::move(value.get_ref<Json::object_t&>().front().second.get_ref<std::string&>());
  }
  return write_json(static_cast<const Json&>(value));
}

Json prewritten_json(std::string text) {
  Json value = Json::object();
  value.get_ref<Json::object_t&>().emplace_back(prewritten_key(), Json(std::move(text)));
  return value;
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
