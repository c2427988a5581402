/*
 * Checks how JSON turns into typed values and back into text, down to the exact error messages.
 * Command arguments go through read_arg, whose errors name the argument and the command; whole
 * texts go through read_json_text, whose errors end with a line and column. Both read the same
 * Credential record, described by the JsonEnum and JsonRecord specialisations near the top. The
 * last tests cover the nesting limit and the writers, which must escape strings alike and replace
 * invalid UTF-8.
 */
#include "core/json_read.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "core/command.h"
#include "support/fake_shell.h"

namespace quarn {
namespace {

enum class Mode { token, credentials };

// The port may be absent from the JSON, as it is an optional; a missing password is an error.
struct Credential {
  std::string username;
  std::string password;
  Mode mode = Mode::token;
  std::optional<std::uint32_t> port;
};

}  // namespace

// This and the next specialisation stand between two unnamed namespaces because a template can
// only be specialised in a namespace that encloses its own. The order of the values is also the
// order in which the unknown variant message lists them.
template <>
struct JsonEnum<Mode> {
  static constexpr std::string_view name = "Mode";
  static constexpr std::array<std::pair<std::string_view, Mode>, 2> values{
      {{"token", Mode::token}, {"credentials", Mode::credentials}}};
};

// The order of the fields matters: a record may also come as an array, and its items are then
// matched by position, so ["u","p","credentials",8] sets username, password, mode and port. The
// name and the number of fields appear in the message for an array that is too short.
template <>
struct JsonRecord<Credential> {
  static constexpr std::string_view name = "Credential";
  static constexpr auto fields = std::make_tuple(
      json_field("username", &Credential::username), json_field("password", &Credential::password),
      json_field("mode", &Credential::mode), json_field("port", &Credential::port));
};

namespace {

struct ArgCase {
  const char* name;
  const char* args;
  // A plain function pointer, so that cases reading different types fit in one table.
  std::string (*read)(const CommandContext&);
  const char* expected;  // the value as JSON, or the error message
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const ArgCase& c, std::ostream* out) { *out << c.name; }

// Turns the outcome into one string, so that a value and an error can be compared with the same
// expected column. An error comes back as its bare message, a value as JSON text.
template <typename T>
std::string read_as(const CommandContext& call) {
  auto value = read_arg<T>(call, "value");
  if (!value) return value.error();
  // The branches must stay if constexpr: each uses members or operators that the other types lack.
  // A Credential becomes an array whose third item says whether the mode is token, so u, p, token
  // and no port give ["u","p",true,null].
  if constexpr (std::is_same_v<T, Credential>) {
    return write_json(Json{value->username, value->password, value->mode == Mode::token,
                           value->port ? Json(*value->port) : Json(nullptr)});
  } else if constexpr (std::is_same_v<T, RawText>) {
    return write_json(Json(value->text));
  } else if constexpr (IsOptional<T>::value) {
    return *value ? write_json(Json(**value)) : "null";
  } else {
    return write_json(Json(*value));
  }
}

const std::string prefix = "invalid args `value` for command `demo`: ";

class ArgumentReading : public ::testing::TestWithParam<ArgCase> {};

TEST_P(ArgumentReading, AnswersValueOrExactMessage) {
  const ArgCase& c = GetParam();
  AppState state;
  test::FakeShell shell;
  Json args = Json::parse(c.args);
  CommandContext call{"demo", args, false, state, shell};
  std::string expected = c.expected;
  // The table leaves out the common prefix, and the first word tells messages from values: the
  // expected values start with a quote, a bracket, a digit or null. "missing field `password`" is
  // thus compared as "invalid args `value` for command `demo`: missing field `password`". A new
  // message that starts with another word has to be added to this test.
  if (expected.rfind("command ", 0) == 0 || expected.rfind("invalid ", 0) == 0 ||
      expected.rfind("missing ", 0) == 0 || expected.rfind("unknown ", 0) == 0)
    expected = prefix + expected;
  EXPECT_EQ(c.read(call), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentReading,
    ::testing::Values(
        ArgCase{"string", R"({"value":"a\"b"})", read_as<std::string>, R"("a\"b")"},
        ArgCase{"missing_required", R"({"other":1})", read_as<std::string>,
                "command demo missing required key value"},
        ArgCase{"args_not_an_object", R"([1])", read_as<std::string>,
                "command demo missing required key value"},
        ArgCase{"null_for_required", R"({"value":null})", read_as<std::string>,
                "invalid type: null, expected a string"},
        ArgCase{"null_for_optional", R"({"value":null})", read_as<std::optional<std::string>>,
                "null"},
        ArgCase{"missing_optional", R"({})", read_as<std::optional<std::uint32_t>>, "null"},
        ArgCase{"integer_for_string", R"({"value":5})", read_as<std::string>,
                "invalid type: integer `5`, expected a string"},
        ArgCase{"string_for_bool", R"({"value":"yes"})", read_as<bool>,
                R"(invalid type: string "yes", expected a boolean)"},
        ArgCase{"negative_u32", R"({"value":-1})", read_as<std::uint32_t>,
                "invalid value: integer `-1`, expected u32"},
        ArgCase{"u16_overflow", R"({"value":65536})", read_as<std::uint16_t>,
                "invalid value: integer `65536`, expected u16"},
        ArgCase{"float_for_u32", R"({"value":1.5})", read_as<std::uint32_t>,
                "invalid type: floating point `1.5`, expected u32"},
        ArgCase{"whole_float_for_u64", R"({"value":2.0})", read_as<std::uint64_t>,
                "invalid type: floating point `2.0`, expected u64"},
        ArgCase{"u32_max", R"({"value":4294967295})", read_as<std::uint32_t>, "4294967295"},
        ArgCase{"object_for_u32", R"({"value":{}})", read_as<std::uint32_t>,
                "invalid type: map, expected u32"},
        ArgCase{"list_of_strings", R"({"value":["a","ü"]})", read_as<std::vector<std::string>>,
                R"(["a","ü"])"},
        ArgCase{"list_with_bad_item", R"({"value":["a",1]})", read_as<std::vector<std::string>>,
                "invalid type: integer `1`, expected a string"},
        ArgCase{"string_for_list", R"({"value":"a"})", read_as<std::vector<std::string>>,
                R"(invalid type: string "a", expected a sequence)"},
        ArgCase{"record_as_object", R"({"value":{"username":"u","password":"p","mode":"token"}})",
                read_as<Credential>, R"(["u","p",true,null])"},
        ArgCase{"record_as_array", R"({"value":["u","p","credentials",8]})", read_as<Credential>,
                R"(["u","p",false,8])"},
        ArgCase{"record_missing_field", R"({"value":{"username":"u","mode":"token"}})",
                read_as<Credential>, "missing field `password`"},
        ArgCase{"record_array_too_short", R"({"value":["u"]})", read_as<Credential>,
                "invalid length 1, expected struct Credential with 4 elements"},
        ArgCase{"record_array_too_long", R"({"value":["u","p","token",1,2]})", read_as<Credential>,
                "invalid length 5, expected fewer elements in array"},
        ArgCase{"record_wrong_type", R"({"value":true})", read_as<Credential>,
                "invalid type: boolean `true`, expected struct Credential"},
        ArgCase{"unknown_variant", R"({"value":{"username":"u","password":"p","mode":"oauth"}})",
                read_as<Credential>,
                "unknown variant `oauth`, expected one of `token`, `credentials`"},
        ArgCase{"integer_for_optional_string", R"({"value":7})",
                read_as<std::optional<std::string>>,
                "invalid type: integer `7`, expected a string"},
        // A NUL byte would cut the name short where it becomes a path or an
        // argument: "important.txt\0x" must never name important.txt.
        ArgCase{"nul_in_string", R"({"value":"important.txt\u0000x"})", read_as<std::string>,
                R"(invalid value: string "important.txt\0x", expected a string without NUL bytes)"},
        ArgCase{"nul_in_optional_string", R"({"value":"\u0000"})",
                read_as<std::optional<std::string>>,
                R"(invalid value: string "\0", expected a string without NUL bytes)"},
        ArgCase{"nul_in_list_item", R"({"value":["a","b\u0000"]})",
                read_as<std::vector<std::string>>,
                R"(invalid value: string "b\0", expected a string without NUL bytes)"},
        ArgCase{"nul_in_record_field",
                R"({"value":{"username":"u\u0000","password":"p","mode":"token"}})",
                read_as<Credential>,
                R"(invalid value: string "u\0", expected a string without NUL bytes)"},
        ArgCase{"raw_text_keeps_nul", R"({"value":"a\u0000b"})", read_as<RawText>, R"("a\u0000b")"},
        ArgCase{"integer_for_raw_text", R"({"value":1})", read_as<RawText>,
                "invalid type: integer `1`, expected a string"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// With the bytes flag set even an optional argument is an error, whereas a key missing from a JSON
// object reads as an empty optional.
TEST(ArgumentReading, BytesPayloadIsRefusedForEveryKey) {
  AppState state;
  test::FakeShell shell;
  Json args = Json::object();
  CommandContext call{"demo", args, true, state, shell};
  EXPECT_EQ(
      read_arg<std::optional<std::string>>(call, "value").error(),
      prefix + "command demo expected a value for key value but the IPC call used a bytes payload");
}

// Lines count from 1, and the column is that of the character where reading stopped. A missing
// field is only known at the closing brace, the 31st character of the first text; a wrong type is
// reported at the value, such as the bracket in column 54. Text that ends early gives the last
// column read, which is 0 for empty text.
TEST(JsonTextReading, ErrorsCarryTheirPositionInTheText) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"username":"u","mode":"token"})", "missing field `password` at line 1 column 31"},
      {"{\n  \"username\": 5,\n  \"password\": \"p\"}",
       "invalid type: integer `5`, expected a string at line 2 column 15"},
      {R"(["u","p",{"x":1}])", "unknown variant"},
      {R"({"username":"u","password":"p","mode":"token","port":[1]})",
       "invalid type: sequence, expected u32 at line 1 column 54"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"username\":", "EOF while parsing a value at line 1 column 12"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"9e999", "number out of range at line 1 column 5"},
  };
  for (const Case& c : cases) {
    auto value = read_json_text<Credential>(c.text);
    ASSERT_FALSE(value.has_value()) << c.text;
    // For this case the table holds only a marker. A map stands where the mode belongs, so the
    // message is about its type, at the brace in column 10.
    if (std::string(c.error) == "unknown variant") {
      EXPECT_EQ(value.error(), "invalid type: map, expected enum Mode at line 1 column 10");
    } else {
      EXPECT_EQ(value.error(), c.error) << c.text;
    }
  }
  auto ok = read_json_text<Credential>(R"({"username":"u","password":"p","mode":"credentials"})");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->mode, Mode::credentials);
}

// Nesting is refused while reading, before a value deep enough to overflow
// the stack of a copy or a comparison exists; an earlier syntax error is
// still the one reported.
TEST(JsonTextReading, RefusesNestingPastTheDepthLimit) {
  // Builds depth opening brackets followed by as many closing ones, one container inside the
  // other.
  auto nested = [](std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  // The deepest text still accepted is one level below the limit. The first case below has one
  // level more and fails at its last opening bracket, column 128.
  const std::string deepest = nested(max_json_depth - 1, '[', ']');
  ASSERT_TRUE(parse_json_text(deepest).has_value());
  ASSERT_TRUE(parse_json_text_marking_duplicates(deepest).has_value());
  // Copying and comparing both walk the full depth, so the deepest accepted value has to get
  // through them.
  Json copy = *parse_json_text(deepest);
  EXPECT_EQ(copy, *parse_json_text(deepest));

  std::string objects;
  // Each level is eight characters long, so the 128th brace stands at 127 * 8 + 1 = 1017. The key
  // holds an escaped quote and a bracket, which must count neither as the end of the string nor as
  // a level.
  for (std::size_t i = 0; i < max_json_depth; ++i) objects += R"({"a\"[":)";
  objects += "1" + std::string(max_json_depth, '}');
  // The outer object is the first level and takes ten characters up to its value; 127 more
  // brackets reach the limit at column 137, long before the 70,000th.
  const std::string huge = R"({"detail":)" + nested(70'000, '[', ']') + R"(,"message":"boom"})";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {nested(max_json_depth, '[', ']'), "recursion limit exceeded at line 1 column 128"},
      {"\n  " + nested(max_json_depth, '[', ']'), "recursion limit exceeded at line 2 column 130"},
      {objects, "recursion limit exceeded at line 1 column 1017"},
      {huge, "recursion limit exceeded at line 1 column 137"},
      {"[x" + nested(70'000, '[', ']') + "]", "expected value at line 1 column 2"},
  };
  for (const Case& c : cases) {
    // All three readers must give the same message. For the typed one this means that the depth
    // error comes before the complaint that a list is not a username.
    EXPECT_EQ(parse_json_text(c.text).error(), c.error) << c.text.substr(0, 40);
    EXPECT_EQ(parse_json_text_marking_duplicates(c.text).error(), c.error);
    EXPECT_EQ(read_json_text<Credential>(c.text).error(), c.error);
  }
}

TEST(JsonWriting, FollowsTheResultRules) {
  Json record;
  record["repo_path"] = "/tmp/ä";
  record["upstream"] = nullptr;
  record["ahead"] = std::uint32_t{4294967295u};
  record["when"] = std::int64_t{-5};
  record["message"] = std::string("quote\" back\\ nl\n tab\t unit\x1f del\x7f");
  record["files"] = Json::array();
  EXPECT_EQ(write_json(record),
            R"({"repo_path":"/tmp/ä","upstream":null,"ahead":4294967295,"when":-5,)"
            R"("message":"quote\" back\\ nl\n tab\t unit\u001f del)"
            "\x7f"
            R"(","files":[]})");
  // A byte that is not valid UTF-8 becomes U+FFFD, the bytes EF BF BD, instead of making the write
  // fail.
  EXPECT_EQ(write_json(Json(std::string("bad \xff byte"))), "\"bad \xEF\xBF\xBD byte\"");
  EXPECT_EQ(write_json(nullptr), "null");
}

// append_json_string writes straight into a string and has to agree byte for byte with write_json,
// or the same text would look different depending on the path it took.
TEST(JsonWriting, TextWriterMatchesTheValueWriter) {
  // After the escapes and valid multi-byte characters come the ways UTF-8 can be invalid: a stray
  // byte, a sequence cut short, an overlong form, a surrogate and a code point past U+10FFFF. The
  // explicit length keeps the last text from ending at its NUL.
  const std::vector<std::string> texts{
      "",
      "plain",
      "\b\f\r\n\t\x01\x1f\"\\/",
      "\x7f caf\xC3\xA9 \xF0\x9F\x98\x80",
      "bad \xff",
      "cut \xE2\x82",
      "overlong \xC0\xAF",
      "surrogate \xED\xA0\x80",
      "\xF4\x90\x80\x80",
      std::string("nul \0 in", 9),
  };
  for (const std::string& text : texts) {
    std::string written;
    append_json_string(written, text);
    EXPECT_EQ(written, write_json(Json(text))) << text;
  }
}

// Text that is already JSON goes in unquoted, both inside objects and arrays and as the whole
// value; an ordinary string "[]" would come out with quotes around it. Keys beside it are still
// escaped.
TEST(JsonWriting, PrewrittenValuesStandAsWritten) {
  Json record = Json::object();
  record["list"] = prewritten_json(R"([{"a":1},"x"])");
  record["key \"quoted\""] = Json::array({prewritten_json("null"), 2});
  EXPECT_EQ(write_json(record), R"({"list":[{"a":1},"x"],"key \"quoted\"":[null,2]})");
  EXPECT_EQ(write_json(prewritten_json("[]")), "[]");
}

}  // namespace
}  // namespace quarn
