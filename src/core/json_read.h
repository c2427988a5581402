// Reading typed values out of JSON, with the reader messages the interface
// sees ("invalid type: integer `5`, expected a string", "missing field `x`",
// ...). Records describe their fields once (JsonRecord, json_record.h) and are
// accepted both as an object and as an array of their fields in declaration
// order.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/json.h"
#include "core/json_record.h"

namespace quarn {

// Where a reading error was found, for messages about JSON text: the path of
// keys and indices from the root, and whether the reader stopped at the start
// of that value (a container of the wrong type) or after it.
struct JsonReadError {
  std::string message;
  std::vector<std::variant<std::string, std::size_t>> path;  // innermost first
  bool at_value_start = false;
};

template <typename T>
using JsonReadResult = std::expected<T, JsonReadError>;

// How a found value is described in reader messages: integer `5`, string "x", null...
std::string describe_json_value(const Json& value);

JsonReadError invalid_type(const Json& found, std::string_view expected);
JsonReadError invalid_value(const Json& found, std::string_view expected);

// The member under which parse_json_text_marking_duplicates lists the keys
// an object repeats; record readers refuse a repeated field by it.
inline const std::string json_duplicate_keys_member{"\0duplicate keys", 15};

template <typename T>
struct JsonReader;

template <typename T>
JsonReadResult<T> read_json_value(const Json& value) {
  return JsonReader<T>::read(value);
}

// Strings name things: paths, revisions, branches, remotes. They end up in
// argument lists and file names, where a NUL byte would silently cut them
// and name something else, so a string holding one is refused here, before
// any command reads, writes or runs anything with it.
template <>
struct JsonReader<std::string> {
  static constexpr std::string_view expected = "a string";
  static JsonReadResult<std::string> read(const Json& value);
};

// A string kept as sent, NUL bytes included: content rather than a name (a
// file's new text, a patch), which only goes into a file or a child's
// standard input.
struct RawText {
  std::string text;
};

template <>
struct JsonReader<RawText> {
  static constexpr std::string_view expected = "a string";
  static JsonReadResult<RawText> read(const Json& value);
};

template <>
struct JsonReader<bool> {
  static constexpr std::string_view expected = "a boolean";
  static JsonReadResult<bool> read(const Json& value);
};

template <>
struct JsonReader<Json> {
  static constexpr std::string_view expected = "any valid JSON value";
  static JsonReadResult<Json> read(const Json& value) { return value; }
};

// Unsigned and signed integers, with serde-style names ("u32", "i64").
JsonReadResult<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max,
                                            std::string_view expected);
JsonReadResult<std::int64_t> read_signed(const Json& value, std::int64_t min, std::int64_t max,
                                         std::string_view expected);

#define QUARN_UNSIGNED_READER(Type, Name)                                         \
  template <>                                                                     \
  struct JsonReader<Type> {                                                       \
    static constexpr std::string_view expected = Name;                            \
    static JsonReadResult<Type> read(const Json& value) {                         \
      auto result = read_unsigned(value, std::numeric_limits<Type>::max(), Name); \
      if (!result) return std::unexpected(std::move(result.error()));             \
      return static_cast<Type>(*result);                                          \
    }                                                                             \
  };
QUARN_UNSIGNED_READER(std::uint8_t, "u8")
QUARN_UNSIGNED_READER(std::uint16_t, "u16")
QUARN_UNSIGNED_READER(std::uint32_t, "u32")
QUARN_UNSIGNED_READER(std::uint64_t, "u64")
#undef QUARN_UNSIGNED_READER

#define QUARN_SIGNED_READER(Type, Name)                                  \
  template <>                                                            \
  struct JsonReader<Type> {                                              \
    static constexpr std::string_view expected = Name;                   \
    static JsonReadResult<Type> read(const Json& value) {                \
      auto result = read_signed(value, std::numeric_limits<Type>::min(), \
                                std::numeric_limits<Type>::max(), Name); \
      if (!result) return std::unexpected(std::move(result.error()));    \
      return static_cast<Type>(*result);                                 \
    }                                                                    \
  };
QUARN_SIGNED_READER(std::int32_t, "i32")
QUARN_SIGNED_READER(std::int64_t, "i64")
#undef QUARN_SIGNED_READER

template <>
struct JsonReader<double> {
  static constexpr std::string_view expected = "f64";
  static JsonReadResult<double> read(const Json& value);
};

template <typename T>
struct JsonReader<std::optional<T>> {
  static constexpr std::string_view expected = JsonReader<T>::expected;
  static JsonReadResult<std::optional<T>> read(const Json& value) {
    if (value.is_null()) return std::optional<T>{};
    auto inner = JsonReader<T>::read(value);
    if (!inner) return std::unexpected(std::move(inner.error()));
    return std::optional<T>{std::move(*inner)};
  }
};

template <typename T>
struct JsonReader<std::vector<T>> {
  static constexpr std::string_view expected = "a sequence";
  static JsonReadResult<std::vector<T>> read(const Json& value) {
    if (!value.is_array()) return std::unexpected(invalid_type(value, expected));
    std::vector<T> items;
    items.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
      auto item = JsonReader<T>::read(value[index]);
      if (!item) {
        item.error().path.emplace_back(index);
        return std::unexpected(std::move(item.error()));
      }
      items.push_back(std::move(*item));
    }
    return items;
  }
};

namespace detail {
template <std::size_t N>
struct FixedName {
  char text[N + 1] = {};
  constexpr FixedName(std::string_view prefix, std::string_view name) {
    std::size_t at = 0;
    for (char c : prefix) text[at++] = c;
    for (char c : name) text[at++] = c;
  }
  constexpr std::string_view view() const { return {text, N}; }
};

std::string unknown_variant_message(std::string_view found,
                                    const std::vector<std::string_view>& names);
std::string invalid_length_message(std::size_t length, std::string_view expected);
}  // namespace detail

// Records: an object by field names, or an array of the fields in order.
template <typename T>
requires detail::HasRecord<T>::value struct JsonReader<T> {
  static constexpr auto name_storage =
      detail::FixedName<7 + JsonRecord<T>::name.size()>("struct ", JsonRecord<T>::name);
  static constexpr std::string_view expected = name_storage.view();
  // The fields of the array form.
  static constexpr std::size_t field_count = std::apply(
      [](const auto&... field) { return (std::size_t{0} + ... + (field.object_only ? 0 : 1)); },
      JsonRecord<T>::fields);

  static JsonReadResult<T> read(const Json& value) {
    if (value.is_object()) return read_object(value);
    if (value.is_array()) return read_array(value);
    return std::unexpected(invalid_type(value, expected));
  }

 private:
  template <typename Member>
  static std::optional<JsonReadError> read_member(const Json& source, Member& target,
                                                  std::string_view key) {
    auto item = JsonReader<Member>::read(source);
    if (!item) {
      item.error().path.emplace_back(std::string(key));
      return std::move(item.error());
    }
    target = std::move(*item);
    return std::nullopt;
  }

  static bool repeated(const Json& value, std::string_view key) {
    auto marks = value.find(json_duplicate_keys_member);
    if (marks == value.end() || !marks->is_array()) return false;
    for (const auto& mark : *marks) {
      if (mark.is_string() && mark.get_ref<const std::string&>() == key) return true;
    }
    return false;
  }

  static JsonReadResult<T> read_object(const Json& value) {
    T record{};
    std::optional<JsonReadError> error;
    std::apply(
        [&](const auto&... field) {
          ((error ? void() : [&] {
             if (repeated(value, field.key)) {
               error = JsonReadError{"duplicate field `" + std::string(field.key) + "`", {}, false};
               return;
             }
             auto found = value.find(std::string(field.key));
             using Member = std::remove_reference_t<decltype(record.*(field.member))>;
             if (found == value.end()) {
               if (field.has_default) return;
               if constexpr (!IsOptional<Member>::value) {
                 error = JsonReadError{"missing field `" + std::string(field.key) + "`", {}, false};
               }
               return;
             }
             error = read_member(*found, record.*(field.member), field.key);
           }()),
           ...);
        },
        JsonRecord<T>::fields);
    if (error) return std::unexpected(std::move(*error));
    return record;
  }

  static JsonReadResult<T> read_array(const Json& value) {
    T record{};
    std::optional<JsonReadError> error;
    std::size_t index = 0;
    std::size_t position = 0;
    const std::string with_count = std::string(expected) + " with " + std::to_string(field_count) +
                                   (field_count == 1 ? " element" : " elements");
    std::apply(
        [&](const auto&... field) {
          ((error || field.object_only ? void() : [&] {
             if (index >= value.size()) {
               if (field.has_default) {
                 ++position;
                 return;
               }
               error =
                   JsonReadError{detail::invalid_length_message(position, with_count), {}, false};
               return;
             }
             ++position;
             auto item = JsonReader<std::remove_reference_t<decltype(record.*(field.member))>>::read(
                 value[index]);
             if (!item) {
               item.error().path.emplace_back(index);
               error = std::move(item.error());
               return;
             }
             record.*(field.member) = std::move(*item);
             ++index;
           }()),
           ...);
        },
        JsonRecord<T>::fields);
    if (error) return std::unexpected(std::move(*error));
    if (value.size() > field_count) {
      return std::unexpected(JsonReadError{
          detail::invalid_length_message(value.size(), "fewer elements in array"), {}, false});
    }
    return record;
  }
};

// Enumerations: one of the member texts.
template <typename T>
requires detail::HasEnum<T>::value struct JsonReader<T> {
  static constexpr auto name_storage =
      detail::FixedName<5 + JsonEnum<T>::name.size()>("enum ", JsonEnum<T>::name);
  static constexpr std::string_view expected = name_storage.view();

  static JsonReadResult<T> read(const Json& value) {
    if (!value.is_string()) return std::unexpected(invalid_type(value, expected));
    const auto& text = value.get_ref<const std::string&>();
    std::vector<std::string_view> names;
    for (const auto& [name, member] : JsonEnum<T>::values) {
      if (name == text) return member;
      names.push_back(name);
    }
    return std::unexpected(JsonReadError{detail::unknown_variant_message(text, names), {}, false});
  }
};

// Arrays and objects nested this deep in JSON text are refused while it is
// read ("recursion limit exceeded at ..."), before any value is made: every
// copy, comparison and writer of a value recurses, and an answer nested some
// ten thousand levels would overflow the stack. Every text from outside (an
// answer, a stored file, the page's arguments) is read by these functions.
inline constexpr std::size_t max_json_depth = 128;

// Reads a record (or any readable type) from JSON text. Errors end with
// " at line {} column {}" pointing into the text.
std::string json_text_error(std::string_view text, const JsonReadError& error);
std::expected<Json, std::string> parse_json_text(std::string_view text);
// The same, but a key repeated in one object is listed under
// json_duplicate_keys_member there instead of the last value silently winning
// (answers of outside services, read into records).
std::expected<Json, std::string> parse_json_text_marking_duplicates(std::string_view text);

template <typename T>
std::expected<T, std::string> read_json_text(std::string_view text) {
  auto parsed = parse_json_text(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  auto value = JsonReader<T>::read(*parsed);
  if (!value) return std::unexpected(json_text_error(text, value.error()));
  return std::move(*value);
}

}  // namespace quarn
