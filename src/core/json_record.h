// Records and enumerations described once, beside their struct, for both
// directions: the field list below drives the reader (json_read.h) and the
// writers here, so a key, its order and its optional form are never spelled
// twice.
//
//   template <> struct JsonRecord<GitBranch> {
//     static constexpr std::string_view name = "GitBranch";
//     static constexpr auto fields = std::make_tuple(
//         json_field("name", &GitBranch::name), ...);
//   };
//
// Writing: `Json(record)` builds the value (fields in declared order, an
// empty optional as null, or left out for json_omitted_field); the long lists
// append the same text straight to a string with append_json, which skips
// building one value per element.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.h"

namespace quarn {

template <typename T>
struct JsonRecord;

// Describes an enumeration written as a string: its name and its members'
// texts (JsonEnum<E>::values is an array of {text, value} pairs).
template <typename T>
struct JsonEnum;

template <typename Record, typename Member>
struct JsonField {
  std::string_view key;
  Member Record::*member;
  // May be left out, in the object form and at the end of the array form,
  // and then keeps the member's default (empty text, false, none). A null
  // is still read with the member's type.
  bool has_default = false;
  // An empty optional is left out of the written object instead of null.
  bool omitted_when_none = false;
  // Only in the object form: the array form ends before it.
  bool object_only = false;
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

namespace detail {

// The streaming writer puts keys out as they are, so a key must need no
// escaping; a field list breaking this fails to compile.
constexpr std::string_view checked_json_key(std::string_view key) {
  for (char c : key) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
      throw "a record key must be plain ASCII without quotes or backslashes";
    }
  }
  return key;
}

}  // namespace detail

template <typename Record, typename Member>
constexpr JsonField<Record, Member> json_field(std::string_view key, Member Record::*member) {
  return {detail::checked_json_key(key), member, false, false, false};
}

template <typename Record, typename Member>
constexpr JsonField<Record, Member> json_default_field(std::string_view key,
                                                       Member Record::*member) {
  return {detail::checked_json_key(key), member, true, false, false};
}

// An optional member that is absent rather than null when it holds nothing.
template <typename Record, typename Member>
constexpr JsonField<Record, Member> json_omitted_field(std::string_view key,
                                                       Member Record::*member) {
  static_assert(IsOptional<Member>::value, "only an optional member can be left out");
  return {detail::checked_json_key(key), member, false, true, false};
}

// A member added after the array form was fixed: read from the object form
// only, written (null when empty) with the others.
template <typename Record, typename Member>
constexpr JsonField<Record, Member> json_object_field(std::string_view key,
                                                      Member Record::*member) {
  return {detail::checked_json_key(key), member, true, false, true};
}

namespace detail {

template <typename T, typename = void>
struct HasRecord : std::false_type {};
template <typename T>
struct HasRecord<T, std::void_t<decltype(JsonRecord<T>::fields)>> : std::true_type {};
template <typename T, typename = void>
struct HasEnum : std::false_type {};
template <typename T>
struct HasEnum<T, std::void_t<decltype(JsonEnum<T>::values)>> : std::true_type {};

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

template <typename T>
std::string_view json_enum_text(T value) {
  for (const auto& [text, member] : JsonEnum<T>::values) {
    if (member == value) return text;
  }
  return {};
}

template <typename T>
Json json_value_of(const T& value);

template <typename T>
Json json_record_value(const T& record) {
  Json json = Json::object();
  auto& object = json.get_ref<Json::object_t&>();
  std::apply(
      [&](const auto&... field) {
        object.reserve(sizeof...(field));
        (
            [&] {
              const auto& member = record.*(field.member);
              if constexpr (IsOptional<std::decay_t<decltype(member)>>::value) {
                if (field.omitted_when_none && !member) return;
              }
              object.emplace_back(std::string(field.key), json_value_of(member));
            }(),
            ...);
      },
      JsonRecord<T>::fields);
  return json;
}

template <typename T>
Json json_value_of(const T& value) {
  if constexpr (HasRecord<T>::value) {
    return json_record_value(value);
  } else if constexpr (HasEnum<T>::value) {
    return Json(json_enum_text(value));
  } else if constexpr (IsOptional<T>::value) {
    return value ? json_value_of(*value) : Json(nullptr);
  } else if constexpr (IsVector<T>::value) {
    Json list = Json::array();
    auto& items = list.get_ref<Json::array_t&>();
    items.reserve(value.size());
    for (const auto& item : value) items.push_back(json_value_of(item));
    return list;
  } else {
    return Json(value);
  }
}

}  // namespace detail

// Found by the JSON library for `Json(record)` and for lists of records.
template <typename T>
requires detail::HasRecord<T>::value void to_json(Json& json, const T& record) {
  json = detail::json_record_value(record);
}

// Appends `value` as JSON text, exactly as write_json(Json(value)) writes it.
template <typename T>
void append_json(std::string& out, const T& value) {
  if constexpr (detail::HasRecord<T>::value) {
    out += '{';
    bool first = true;
    std::apply(
        [&](const auto&... field) {
          (
              [&] {
                const auto& member = value.*(field.member);
                if constexpr (IsOptional<std::decay_t<decltype(member)>>::value) {
                  if (field.omitted_when_none && !member) return;
                }
                out += first ? "\"" : ",\"";
                first = false;
                out += field.key;
                out += "\":";
                append_json(out, member);
              }(),
              ...);
        },
        JsonRecord<T>::fields);
    out += '}';
  } else if constexpr (detail::HasEnum<T>::value) {
    append_json_string(out, detail::json_enum_text(value));
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      append_json(out, *value);
    } else {
      out += "null";
    }
  } else if constexpr (detail::IsVector<T>::value) {
    out += '[';
    for (std::size_t at = 0; at < value.size(); ++at) {
      if (at > 0) out += ',';
      append_json(out, value[at]);
    }
    out += ']';
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    append_json_string(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    append_json_bool(out, value);
  } else if constexpr (std::is_integral_v<T>) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  } else {
    out += write_json(Json(value));
  }
}

// A list of records written straight to text, as one prewritten value.
template <typename T>
Json streamed_json_list(const std::vector<T>& items, std::size_t size_estimate = 0) {
  std::string text;
  text.reserve(size_estimate);
  append_json(text, items);
  return prewritten_json(std::move(text));
}

}  // namespace quarn
