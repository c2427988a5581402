/*
 * Turns JSON text into a bounded value tree, converts single values to typed results, and words
 * the errors for both. Text goes through parse_bounded, which drives a BoundedBuilder with the
 * library's parse events and translates its failures into short messages with a line and column.
 * The typed readers work on the finished tree, which holds no text offsets, so their errors carry
 * a path of keys and indices instead. json_text_error later walks the same text along that path
 * with a PositionScanner to recover the place. It therefore needs the exact text the tree was
 * parsed from.
 */
#include "core/json_read.h"

#include <charconv>
#include <limits>

#include "core/quoting.h"

namespace quarn {
namespace {

// Shortest text that reads back as the same double, kept recognisable as floating point: 5.0 comes
// out of to_chars as "5" and becomes "5.0". Text with a point or exponent stays as it is, and the
// "n" in the search set keeps "inf" and "nan" from getting a suffix.
std::string format_float(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + format_float(value.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + debug_quote(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// For a value of the wrong JSON type. A container is reported at its opening bracket and a scalar
// just past its end, which is what the last member selects.
JsonReadError invalid_type(const Json& found, std::string_view expected) {
  return {"invalid type: " + describe_json_value(found) + ", expected " + std::string(expected),
          {},
          found.is_structured()};
}

// For a value whose type fits but whose content does not, such as 300 read as "u8".
JsonReadError invalid_value(const Json& found, std::string_view expected) {
  return {"invalid value: " + describe_json_value(found) + ", expected " + std::string(expected),
          {},
          false};
}

JsonReadResult<std::string> JsonReader<std::string>::read(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, expected));
  const auto& text = value.get_ref<const std::string&>();
  if (text.find('\0') != std::string::npos)
    return std::unexpected(invalid_value(value, "a string without NUL bytes"));
  return text;
}

JsonReadResult<RawText> JsonReader<RawText>::read(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, expected));
  return RawText{value.get<std::string>()};
}

JsonReadResult<bool> JsonReader<bool>::read(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, expected));
  return value.get<bool>();
}

// Integers are accepted too and converted, so 5 reads as 5.0; integers beyond 2^53 may be rounded.
JsonReadResult<double> JsonReader<double>::read(const Json& value) {
  if (!value.is_number()) return std::unexpected(invalid_type(value, expected));
  return value.get<double>();
}

JsonReadResult<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max,
                                            std::string_view expected) {
  // The library's is_number_integer is also true for unsigned values, so this test has to come
  // first. Otherwise a number above the signed 64-bit maximum would be read through int64_t and
  // change its value.
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > max) return std::unexpected(invalid_value(value, expected));
    return number;
  }
  // Parsed text gives this type to negative numbers, but a value built in code from a signed
  // integer can have it while positive, so the range is still checked. The sign test must precede
  // the cast, which would turn -1 into a huge unsigned number.
  if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    if (number < 0 || static_cast<std::uint64_t>(number) > max)
      return std::unexpected(invalid_value(value, expected));
    return static_cast<std::uint64_t>(number);
  }
  return std::unexpected(invalid_type(value, expected));
}

JsonReadResult<std::int64_t> read_signed(const Json& value, std::int64_t min, std::int64_t max,
                                         std::string_view expected) {
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    // Compared as unsigned, because narrowing first would make 2^63 negative and let it pass. The
    // cast of max requires a max that is not negative.
    if (number > static_cast<std::uint64_t>(max))
      return std::unexpected(invalid_value(value, expected));
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    if (number < min || number > max) return std::unexpected(invalid_value(value, expected));
    return number;
  }
  return std::unexpected(invalid_type(value, expected));
}

namespace detail {

// With names a and b and found x this gives "unknown variant `x`, expected one of `a`, `b`"; a
// single name drops the "one of".
std::string unknown_variant_message(std::string_view found,
                                    const std::vector<std::string_view>& names) {
  std::string message = "unknown variant `" + std::string(found) + "`, expected ";
  if (names.empty()) return message + "there are no variants";
  if (names.size() == 1) return message + "`" + std::string(names[0]) + "`";
  message += "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) message += ", ";
    message += "`" + std::string(names[i]) + "`";
  }
  return message;
}

std::string invalid_length_message(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

}  // namespace detail

namespace {

// A small scanner over already-validated JSON text, used only to find where
// a reading error lies.
class PositionScanner {
 public:
  explicit PositionScanner(std::string_view text) : text_(text) {}

  // Offset just past the value named by `path` (outermost first), or just past
  // its first character when `at_start` is set.
  std::size_t locate(const std::vector<std::variant<std::string, std::size_t>>& path,
                     bool at_start) {
    skip_space();
    for (const auto& step : path) {
      // A step that can't be followed ends the search, and the place where descend stopped serves
      // as the best available position.
      if (!descend(step)) return at_;
      skip_space();
    }
    if (at_start) return std::min(at_ + 1, text_.size());
    skip_value();
    return at_;
  }

 private:
  void skip_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }

  std::string read_string() {
    std::string raw;
    ++at_;  // opening quote
    while (at_ < text_.size() && text_[at_] != '"') {
      // The backslash and the character after it are taken together, so an escaped quote does not
      // end the string.
      if (text_[at_] == '\\' && at_ + 1 < text_.size()) raw += text_[at_++];
      raw += text_[at_++];
    }
    ++at_;  // closing quote
    auto decoded = Json::parse("\"" + raw + "\"", nullptr, false);
    return decoded.is_string() ? decoded.get<std::string>() : raw;
  }

  // Moves past one complete value. It calls itself for each nesting level and advances only on
  // well-formed text, so the text must have passed the parser and its depth limit first.
  void skip_value() {
    skip_space();
    if (at_ >= text_.size()) return;
    char c = text_[at_];
    if (c == '"') {
      read_string();
    } else if (c == '{' || c == '[') {
      char close = c == '{' ? '}' : ']';
      ++at_;
      skip_space();
      while (at_ < text_.size() && text_[at_] != close) {
        if (c == '{') {
          read_string();
          skip_space();
          ++at_;  // colon
        }
        skip_value();
        skip_space();
        if (at_ < text_.size() && text_[at_] == ',') ++at_;
        skip_space();
      }
      ++at_;
    } else {
      while (at_ < text_.size() &&
             std::string_view(",]} \n\r\t").find(text_[at_]) == std::string_view::npos)
        ++at_;
    }
  }

  // Enters the container at the cursor and stops at the first character of the child named by
  // `step`. For `[10, 20]` and index 1 it skips 10 and the comma and stops at offset 5, on the 2.
  // A key never matches in an array, nor an index in an object.
  bool descend(const std::variant<std::string, std::size_t>& step) {
    if (at_ >= text_.size()) return false;
    char open = text_[at_];
    if (open != '{' && open != '[') return false;
    ++at_;
    std::size_t index = 0;
    while (true) {
      skip_space();
      if (at_ >= text_.size() || text_[at_] == '}' || text_[at_] == ']') return false;
      bool match = false;
      if (open == '{') {
        std::string key = read_string();
        skip_space();
        ++at_;  // colon
        match = std::holds_alternative<std::string>(step) && std::get<std::string>(step) == key;
      } else {
        match = std::holds_alternative<std::size_t>(step) && std::get<std::size_t>(step) == index;
      }
      skip_space();
      if (match) return true;
      skip_value();
      skip_space();
      if (at_ < text_.size() && text_[at_] == ',') ++at_;
      ++index;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

std::string position_suffix(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start);
}

}  // namespace

std::string json_text_error(std::string_view text, const JsonReadError& error) {
  // Readers add their step while the error travels outwards, so the path is reversed before
  // walking from the root.
  std::vector<std::variant<std::string, std::size_t>> outermost_first(error.path.rbegin(),
                                                                      error.path.rend());
  PositionScanner scanner(text);
  return error.message +
         position_suffix(text, scanner.locate(outermost_first, error.at_value_start));
}

namespace {

// Builds the value from the library's parse events, one pass and no copies:
// refuses containers nested deeper than max_json_depth before they are made
// (deep values overflow the stack of every recursive copy, comparison or
// writer later on), and optionally lists the keys an object repeats.
class BoundedBuilder {
 public:
  BoundedBuilder(Json& root, bool mark_duplicates)
      : root_(root), mark_duplicates_(mark_duplicates) {}

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool value) { return add(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return add(Json(value)); }
  bool string(Json::string_t& value) { return add(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }
  bool key(Json::string_t& name) {
    // The parser reports a key only directly inside an open object, so the stack is not empty here
    // and its top is that object.
    Json& object = *stack_.back();
    // Tested before the new value is placed, so the key's first occurrence is not listed; a key
    // given three times is listed twice.
    if (mark_duplicates_ && object.contains(name))
      object[json_duplicate_keys_member].push_back(name);
    pending_key_ = std::move(name);
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) {
    error_position_ = position;
    error_id_ = error.id;
    error_text_ = error.what();
    return false;
  }

  bool too_deep() const { return too_deep_; }
  std::size_t error_position() const { return error_position_; }
  int error_id() const { return error_id_; }
  const std::string& error_text() const { return error_text_; }

 private:
  // Stores a value as the root, as the next array element or under the pending key, and returns
  // its address in the tree. A repeated key overwrites the earlier value in the same slot.
  Json* place(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(value));
      return &top.back();
    }
    Json& slot = top[pending_key_];
    slot = std::move(value);
    return &slot;
  }
  bool add(Json value) {
    place(std::move(value));
    return true;
  }
  bool open(Json container) {
    // With a limit of 128, up to 127 containers may be open at once and the 128th is refused.
    // too_deep_offset counts by the same rule, and the two must change together.
    if (stack_.size() + 1 >= max_json_depth) {
      too_deep_ = true;
      return false;
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  Json& root_;
  bool mark_duplicates_;
  // The open containers, outermost first, as pointers into the tree. They stay valid because only
  // the innermost container grows; its parents gain no elements, and so move none, until it is
  // closed.
  std::vector<Json*> stack_;
  std::string pending_key_;
  bool too_deep_ = false;
  std::size_t error_position_ = 0;
  int error_id_ = 0;
  std::string error_text_;
};

// The offset of the bracket that opens the first container past the depth
// limit, in text that is well-formed up to there.
std::size_t too_deep_offset(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    char c = text[at];
    if (in_string) {
      if (c == '\\') {
        ++at;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth >= max_json_depth) return at;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

std::expected<Json, std::string> parse_bounded(std::string_view text, bool mark_duplicates) {
  Json root;
  BoundedBuilder builder(root, mark_duplicates);
  if (Json::sax_parse(text, &builder)) return root;
  // Checked before the error id and text, which stay unset when the builder itself stops the
  // parse.
  if (builder.too_deep()) {
    return std::unexpected("recursion limit exceeded" +
                           position_suffix(text, too_deep_offset(text) + 1));
  }
  // Numbers beyond the range of a double are the only failure that is not
  // a syntax error.
  if (builder.error_id() == 406)
    return std::unexpected("number out of range" + position_suffix(text, text.size()));
  const std::string& what = builder.error_text();
  std::string reason = "expected value";
  std::size_t consumed = builder.error_position();
  // The order of these two tests matters, since "unexpected end of input" contains "expected end
  // of input". Both depend on the library's wording; any other syntax error keeps "expected
  // value".
  if (what.find("unexpected end of input") != std::string::npos) {
    reason = "EOF while parsing a value";
    consumed = text.size();
  } else if (what.find("expected end of input") != std::string::npos) {
    reason = "trailing characters";
  }
  return std::unexpected(reason + position_suffix(text, consumed));
}

}  // namespace

std::expected<Json, std::string> parse_json_text(std::string_view text) {
  return parse_bounded(text, false);
}

// `{"a":1,"a":2}` gives a = 2 plus a list holding "a". That list is an ordinary member, so it
// counts in the object's size and appears when the value is iterated or written.
std::expected<Json, std::string> parse_json_text_marking_duplicates(std::string_view text) {
  return parse_bounded(text, true);
}

}  // namespace quarn
