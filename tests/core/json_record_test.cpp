/*
 * Checks that one list of fields per record drives three things alike: text streamed straight from
 * the record, text written by way of a Json value, and reading back. The two test records and
 * their enum are described by specialisations, then filled with awkward strings and extreme
 * numbers. Streamed and written text are compared with each other, so fixed expected texts in a
 * later test pin down field order and the handling of empty optionals.
 */
#include "core/json_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/json_read.h"

namespace quarn {

// Outside the unnamed namespace, so the JSON library finds their writer by
// argument lookup, as it does for the program's records.
enum class JsonTestShade { light, dark };

struct JsonTestTag {
  std::string label;
  JsonTestShade shade = JsonTestShade::light;
};

struct JsonTestEntry {
  std::string name;
  std::optional<std::string> alias;
  std::optional<std::string> note;  // left out when empty
  std::int64_t offset = 0;
  std::uint64_t size = 0;
  bool hidden = false;
  std::vector<std::string> words;
  std::vector<JsonTestTag> tags;
  std::optional<JsonTestTag> main_tag;
  // The initialisers below stop before this last member, so it stays null unless it is set
  // afterwards.
  Json extra = nullptr;
};

template <>
struct JsonEnum<JsonTestShade> {
  static constexpr std::string_view name = "JsonTestShade";
  static constexpr std::array<std::pair<std::string_view, JsonTestShade>, 2> values{
      {{"light", JsonTestShade::light}, {"dark", JsonTestShade::dark}}};
};

template <>
struct JsonRecord<JsonTestTag> {
  static constexpr std::string_view name = "Tag";
  static constexpr auto fields = std::make_tuple(json_field("label", &JsonTestTag::label),
                                                 json_field("shade", &JsonTestTag::shade));
};

// Fields are written in the order of this list, under the names given here, so main_tag appears as
// mainTag. An empty alias is written as null, while an empty note leaves out its key.
template <>
struct JsonRecord<JsonTestEntry> {
  static constexpr std::string_view name = "Entry";
  static constexpr auto fields = std::make_tuple(
      json_field("name", &JsonTestEntry::name), json_field("alias", &JsonTestEntry::alias),
      json_omitted_field("note", &JsonTestEntry::note),
      json_field("offset", &JsonTestEntry::offset), json_field("size", &JsonTestEntry::size),
      json_field("hidden", &JsonTestEntry::hidden), json_field("words", &JsonTestEntry::words),
      json_field("tags", &JsonTestEntry::tags), json_field("mainTag", &JsonTestEntry::main_tag),
      json_field("extra", &JsonTestEntry::extra));
};

namespace {

// Texts the two writers must escape or replace the same way.
const std::vector<std::string> odd_texts = {
    "",
    "plain",
    "say \"hi\"",
    "C:\\path\\to",
    std::string("nul\0inside", 10),
    "\x01\x08\t\n\x0b\x0c\r\x1f",
    "\x7f delete",
    "Grüße, 日本, 😀",
    "bad \xff\xfe byte",
    "cut \xe2\x82",
    "lone \xed\xa0\x80 surrogate",
};

// Puts each odd text into every place that holds a string: plain and optional fields, list items,
// nested records and free JSON. A place that escapes differently therefore shows up.
std::vector<JsonTestEntry> odd_entries() {
  std::vector<JsonTestEntry> entries;
  for (const std::string& text : odd_texts) {
    entries.push_back(JsonTestEntry{text,
                                    text,
                                    text,
                                    -42,
                                    7,
                                    true,
                                    {text, "b"},
                                    {{text, JsonTestShade::dark}},
                                    JsonTestTag{text, JsonTestShade::light}});
    entries.back().extra = Json{{"text", text}, {"list", Json::array({text, 1, -2.5, true})}};
  }

  // The other extreme: no optionals, empty lists, and the limits of both integer types. The
  // largest uint64 does not fit a signed 64-bit number, so a writer that went through one would
  // print it wrong.
  entries.push_back(JsonTestEntry{"empty",
                                  std::nullopt,
                                  std::nullopt,
                                  std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::uint64_t>::max(),
                                  false,
                                  {},
                                  {},
                                  std::nullopt});
  return entries;
}

TEST(JsonRecordTest, StreamedTextEqualsTheWrittenValue) {
  for (const JsonTestEntry& entry : odd_entries()) {
    // Names the entry in a failure message, as the loop covers many.
    SCOPED_TRACE(entry.name);
    std::string streamed;
    append_json(streamed, entry);
    EXPECT_EQ(streamed, write_json(Json(entry)));
  }
  std::vector<JsonTestEntry> entries = odd_entries();
  // The list wrapper is compared as a whole, which also covers brackets and commas between
  // entries.
  EXPECT_EQ(write_json(streamed_json_list(entries)), write_json(Json(entries)));
  EXPECT_EQ(write_json(streamed_json_list(std::vector<JsonTestEntry>{})), "[]");
}

// Its values differ from the member defaults, extra aside, so a field lost in writing or reading
// would show.
const JsonTestEntry full_entry{"a",
                               "b",
                               "c",
                               -1,
                               2,
                               true,
                               {"w"},
                               {{"t", JsonTestShade::dark}},
                               JsonTestTag{"m", JsonTestShade::light}};
const JsonTestEntry empty_entry{"a", std::nullopt, std::nullopt, 0, 0, false, {}, {}, std::nullopt};

// Fixed texts, because the comparison above would also pass if both writers made the same mistake.
// In the first, alias is null and note is absent.
TEST(JsonRecordTest, WritesFieldsInDeclaredOrderWithNullOrLeftOut) {
  EXPECT_EQ(write_json(Json(empty_entry)),
            R"({"name":"a","alias":null,"offset":0,"size":0,"hidden":false,"words":[],)"
            R"("tags":[],"mainTag":null,"extra":null})");
  EXPECT_EQ(write_json(Json(full_entry)),
            R"({"name":"a","alias":"b","note":"c","offset":-1,"size":2,"hidden":true,)"
            R"("words":["w"],"tags":[{"label":"t","shade":"dark"}],)"
            R"("mainTag":{"label":"m","shade":"light"},"extra":null})");
}

// The one field list serves the reader too: what is written reads back.
TEST(JsonRecordTest, WrittenRecordReadsBack) {
  for (const JsonTestEntry& entry : {full_entry, empty_entry}) {
    // For empty_entry the text has no note at all, so the reader has to take the missing key as an
    // empty optional.
    auto read = read_json_value<JsonTestEntry>(Json(entry));
    ASSERT_TRUE(read) << read.error().message;
    // The record has no equality operator, so the two are compared by their written text.
    EXPECT_EQ(write_json(Json(*read)), write_json(Json(entry)));
  }
}

}  // namespace
}  // namespace quarn
