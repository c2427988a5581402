/*
 * Checks the AI client from settings to reply text, with a recording fake in place of the network.
 * Settings are first resolved to an endpoint and model, then turned into a JSON body and headers,
 * exchanged through the transport, read by a strict JSON reader and reduced to the text the model
 * gave. The early tests pin one stage at a time; the AskAi tests run the stages together. Expected
 * strings are compared in full in most places, so a change of wording, key order or error column
 * shows up here. The fake keeps its current answer until a test sets another.
 */
#include "ai/ai_client.h"

#include <gtest/gtest.h>

#include "ai/pull_request_draft.h"
#include "fake_ai_transport.h"

namespace quarn {
namespace {

using test::RecordingTransport;

// Arguments go by position as provider, model, key, base address. An empty `{}` passed for one of
// the last three means the setting is absent, which the cases keep apart from a blank string.
AiProviderSettings settings(std::string provider, std::optional<std::string> model,
                            std::optional<std::string> key, std::optional<std::string> base) {
  return {std::move(provider), std::move(model), std::move(key), std::move(base)};
}

// An empty `model` marks a case that must fail, and `endpoint_or_error` then holds the message
// instead of the endpoint. A successful case therefore has to name the model it expects, defaults
// included.
struct ResolveCase {
  const char* name;
  AiProviderSettings settings;
  std::string endpoint_or_error;
  std::string model;
};

class ResolveAiProvider : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveAiProvider, ResolvesEndpointModelOrMessage) {
  AiEndpoints endpoints{"http://openai.test", "http://anthropic.test"};
  auto resolved = resolve_ai_provider(GetParam().settings, endpoints);
  if (GetParam().model.empty()) {
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error(), GetParam().endpoint_or_error);
    return;
  }
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(resolved->endpoint, GetParam().endpoint_or_error);
  EXPECT_EQ(resolved->model, GetParam().model);
}

// Blank and trimmed are separate matters here: a model of two spaces counts as missing and gets
// the default, while " m " is sent with its spaces. The base address matters for the custom
// provider alone, so the one given with anthropic is ignored. With both base and model missing,
// the base is reported first. Case names become test names, so they must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveAiProvider,
    ::testing::Values(ResolveCase{"openai_default_model", settings("openai", "  ", "k", {}),
                                  "http://openai.test/v1/chat/completions", "gpt-4o-mini"},
                      ResolveCase{"anthropic_default_model",
                                  settings("anthropic", {}, "k", "http://x"),
                                  "http://anthropic.test/v1/messages", "claude-3-5-haiku-latest"},
                      ResolveCase{"model_sent_untrimmed", settings("openai", " m ", "k", {}),
                                  "http://openai.test/v1/chat/completions", " m "},
                      ResolveCase{"custom_trailing_slashes_go",
                                  settings("custom", "m", {}, "http://h/v1///"),
                                  "http://h/v1/chat/completions", "m"},
                      ResolveCase{"custom_path_appended_twice",
                                  settings("custom", "m", {}, "http://h/v1/chat/completions"),
                                  "http://h/v1/chat/completions/chat/completions", "m"},
                      ResolveCase{"provider_case_counts", settings("OpenAI", "m", "k", {}),
                                  "Unknown AI provider: OpenAI", ""},
                      ResolveCase{"provider_not_trimmed", settings(" openai", "m", "k", {}),
                                  "Unknown AI provider:  openai", ""},
                      ResolveCase{"blank_openai_key", settings("openai", {}, "   ", {}),
                                  "OpenAI API key is missing.", ""},
                      ResolveCase{"missing_anthropic_key", settings("anthropic", {}, {}, {}),
                                  "Anthropic API key is missing.", ""},
                      ResolveCase{"custom_base_url_first", settings("custom", {}, {}, " "),
                                  "Endpoint URL is missing.", ""},
                      ResolveCase{"custom_blank_model", settings("custom", "\t", {}, "http://h"),
                                  "Model name is missing.", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// This resolver words an unknown provider without quoting it, unlike resolve_ai_provider, which
// appends the name as given. Default-constructed endpoints point at the public services, which the
// last check relies on.
TEST(ResolvePullRequestProvider, NamesNoProviderAndHasNoDefaultModel) {
  AiEndpoints endpoints;
  EXPECT_EQ(resolve_pull_request_provider(settings("OpenAI", "m", "k", {}), endpoints).error(),
            "Unknown AI provider.");
  EXPECT_EQ(resolve_pull_request_provider(settings("openai", "m", " ", {}), endpoints).error(),
            "OpenAI API key is missing.");
  auto resolved = resolve_pull_request_provider(settings("anthropic", "m", "k", {}), endpoints);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->endpoint, "https://api.anthropic.com/v1/messages");
}

TEST(AiRequests, WriteKeysInOrderWithTheTemperatureAsGiven) {
  OpenAiChatRequest openai{"m", {{"system", "s"}, {"user", "u"}}, 0.3};
  // Comparing the serialized text rather than a parsed value pins the key order and the number
  // format: 0.3 must come out as 0.3, with no trailing binary digits.
  EXPECT_EQ(write_json(Json(openai)), R"({"model":"m","messages":[{"role":"system","content":"s"},)"
                                      R"({"role":"user","content":"u"}],"temperature":0.3})");
  openai.temperature = 0.1;
  // The closing brace in the searched text proves two things at once: no digits follow 0.1, and
  // temperature is still the last key.
  EXPECT_NE(write_json(Json(openai)).find("\"temperature\":0.1}"), std::string::npos);
  AnthropicMessagesRequest anthropic{"m", 1500, "s", {{"user", "u"}}};
  EXPECT_EQ(write_json(Json(anthropic)), R"({"model":"m","max_tokens":1500,"system":"s",)"
                                         R"("messages":[{"role":"user","content":"u"}]})");
}

TEST(AiRequests, SendTheKeyOnlyInItsHeader) {
  OpenAiChatRequest body{"m", {}, 0.3};
  auto with_key = openai_http_request("http://h", "sk-1", body);
  // The headers are compared as a vector, so their order counts as well as their content.
  EXPECT_EQ(with_key.headers,
            (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"},
                                                              {"Authorization", "Bearer sk-1"}}));
  // A blank key is treated like an absent one: Content-Type is the single header left, and no
  // Authorization header with an empty token goes out.
  EXPECT_EQ(openai_http_request("http://h", "  ", body).headers.size(), 1u);
  EXPECT_EQ(openai_http_request("http://h", std::nullopt, body).headers.size(), 1u);
  auto anthropic = anthropic_http_request("http://h", "ak", AnthropicMessagesRequest{"m", 1, "s"});
  EXPECT_EQ(anthropic.headers, (std::vector<std::pair<std::string, std::string>>{
                                   {"x-api-key", "ak"},
                                   {"anthropic-version", "2023-06-01"},
                                   {"Content-Type", "application/json"}}));
}

TEST(AiResponses, ReadTheRecordsStrictly) {
  // A missing `choices` reads as an empty list and unknown keys such as `id` are skipped. An
  // explicit null for `choices` is not the same as leaving it out, and is refused further down.
  EXPECT_TRUE(read_openai_response("{}")->choices.empty());
  EXPECT_TRUE(read_openai_response(R"({"choices":[],"id":"x"})")->choices.empty());
  auto no_content = read_openai_response(R"({"choices":[{"message":{"content":null}}]})");
  ASSERT_TRUE(no_content);
  EXPECT_FALSE(no_content->choices[0].message.content);
  // Records may also come as arrays, with fields taken by position. From the outside in, the four
  // brackets are the response, its list of choices, one choice and that choice's message, whose
  // content is the string.
  EXPECT_TRUE(read_openai_response(R"([[[["as array"]]]])"));

  struct Refused {
    const char* text;
    const char* message_start;
  };
  // Just the start of each message is compared, because the position at its end differs from input
  // to input; that a position is given at all is checked separately.
  for (const Refused& refused : {
           Refused{R"({"choices":[{}]})", "missing field `message`"},
           Refused{R"({"choices":null})", "invalid type: null, expected a sequence"},
           Refused{R"({"choices":5})", "invalid type: integer `5`, expected a sequence"},
           Refused{R"({"choices":[{"message":{"content":1}}]})", "invalid type: integer `1`"},
           Refused{R"({"choices":[5]})", "invalid type: integer `5`, expected struct OpenAiChoice"},
           Refused{R"("text")", "invalid type: string \"text\", expected struct OpenAiResponse"},
           Refused{R"({"choices":[]} x)", "trailing characters"},
           Refused{R"({"choices":[],"choices":[]})", "duplicate field `choices`"},
       }) {
    auto read = read_openai_response(refused.text);
    ASSERT_FALSE(read) << refused.text;
    EXPECT_TRUE(read.error().starts_with(refused.message_start)) << read.error();
    EXPECT_NE(read.error().find(" at line 1 column "), std::string::npos) << read.error();
  }
  // Repeated known keys are refused inside nested records too, not just at the top level.
  auto nested = read_anthropic_response(R"({"content":[{"text":"a"},{"text":"b","text":"c"}]})");
  ASSERT_FALSE(nested);
  EXPECT_TRUE(nested.error().starts_with("duplicate field `text` at line 1 column "))
      << nested.error();
  EXPECT_TRUE(read_anthropic_response(R"({"content":[{"type":"x","type":"y"}]})").has_value())
      << "a key the reader does not know may come twice";
  EXPECT_NE(
      read_anthropic_response("{\"content\":[{\"text\":5}]}").error().find("expected a string"),
      std::string::npos);
}

TEST(ExchangeAiRequest, AnswersEachFailureWithItsFamilysMessage) {
  RecordingTransport fake;
  AiHttpRequest request{"http://h", {{"Authorization", "Bearer secret-key"}}, "{}"};
  // The "ok:" prefix keeps a successful answer from being mistaken for an error text. The request
  // is captured by reference, so later changes to its limit and headers apply to the calls that
  // follow.
  auto exchange = [&](AiProtocol protocol, AiMessageFamily family) {
    auto answer = exchange_ai_request(request, protocol, family, fake.transport());
    return answer ? "ok:" + *answer : answer.error();
  };
  using enum AiProtocol;
  using enum AiMessageFamily;
  fake.answer = std::unexpected(AiTransportFailure{AiTransportStage::client, "no TLS"});
  EXPECT_EQ(exchange(openai_compatible, pull_request_draft),
            "Could not create HTTP client: no TLS");
  // The assistant family names the service by protocol when sending fails, while the pull request
  // family uses one neutral wording. For a failed read, the latter passes the transport's text on
  // without a prefix.
  fake.answer = std::unexpected(AiTransportFailure{AiTransportStage::send, "refused"});
  EXPECT_EQ(exchange(openai_compatible, assistant), "Request to the AI model failed: refused");
  EXPECT_EQ(exchange(anthropic, assistant), "Request to Anthropic failed: refused");
  EXPECT_EQ(exchange(anthropic, pull_request_draft), "AI request failed: refused");
  fake.answer = std::unexpected(AiTransportFailure{AiTransportStage::read, "body too large"});
  EXPECT_EQ(exchange(anthropic, assistant), "Could not read response: body too large");
  EXPECT_EQ(exchange(anthropic, pull_request_draft), "body too large");
  fake.reply(R"({"error":"slow down"})", 429);
  EXPECT_EQ(exchange(openai_compatible, assistant),
            R"(API error (429 Too Many Requests): {"error":"slow down"})");
  EXPECT_EQ(exchange(openai_compatible, pull_request_draft),
            R"(AI API error (429 Too Many Requests): {"error":"slow down"})");
  // The exchange is given no separate key, so the text to redact has to come from the
  // Authorization header, without its "Bearer " part.
  fake.reply(R"({"error":"Incorrect API key provided: secret-key"})", 401);
  EXPECT_EQ(exchange(openai_compatible, assistant),
            R"(API error (401 Unauthorized): {"error":"Incorrect API key provided: [redacted]"})");
  request.answer_limit = 10;
  // Eleven bytes against a limit of ten is the smallest answer that must be refused.
  fake.reply(std::string(11, 'x'));
  EXPECT_EQ(exchange(anthropic, assistant),
            "Could not read response: the answer is larger than 10 bytes");
  request.answer_limit = ai_answer_limit;
  // Any status in the 200 range should pass, even one without a standard name. 299 stands at its
  // upper edge, and the body comes back unparsed, since reading JSON is a later step.
  fake.reply("odd", 299);
  EXPECT_EQ(exchange(openai_compatible, assistant), "ok:odd");
  fake.reply("", 599);
  EXPECT_EQ(exchange(openai_compatible, assistant), "API error (599 <unknown status code>): ");

  // A key that would end its header line never reaches the transport.
  request.headers = {{"Authorization", "Bearer a\r\nX-Injected: 1"}};
  // Earlier exchanges may already be recorded, so the test compares counts before and after
  // instead of expecting zero.
  std::size_t sent = fake.requests.size();
  EXPECT_EQ(exchange(openai_compatible, assistant),
            "Request to the AI model failed: a request header holds a line break or another "
            "control character");
  EXPECT_EQ(fake.requests.size(), sent);
}

TEST(DecodeAnswerText, FollowsTheNamedCharset) {
  // Without a charset the bytes are taken as UTF-8, and an invalid byte becomes U+FFFD, written EF
  // BF BD. In Latin-1 the single byte E9 is é, which turns into C3 A9. The parameter name matches
  // in any case, its value may be quoted, and an unknown charset falls back to UTF-8.
  EXPECT_EQ(decode_answer_text("caf\xC3\xA9", std::nullopt), "caf\xC3\xA9");
  EXPECT_EQ(decode_answer_text("bad \xFF", std::string("application/json")), "bad \xEF\xBF\xBD");
  EXPECT_EQ(decode_answer_text("caf\xE9", std::string("text/plain; charset=ISO-8859-1")),
            "caf\xC3\xA9");
  EXPECT_EQ(decode_answer_text("caf\xE9", std::string("text/plain; Charset=\"latin1\"")),
            "caf\xC3\xA9");
  EXPECT_EQ(decode_answer_text("x\xFF", std::string("text/plain; charset=no-such-charset")),
            "x\xEF\xBF\xBD");
}

TEST(AskAi, TakesTheReplyAsEachProtocolSays) {
  RecordingTransport fake;
  AiPrompt prompt{"sys", "usr"};
  AiFlowParameters flow{0.1, 2400, "The model did not return a review."};
  auto ask = [&](AiProtocol protocol) {
    ResolvedAiProvider provider{protocol, "http://h/x", "m", "k"};
    auto reply = ask_ai(provider, prompt, flow, fake.transport());
    return reply ? *reply : "error:" + reply.error();
  };
  // The code fence is removed first and then the quotes around what is left, so the reply comes
  // out as the bare word.
  fake.reply(test::openai_answer("```\n\"fine\"\n```"));
  EXPECT_EQ(ask(AiProtocol::openai_compatible), "fine");
  EXPECT_EQ(fake.last_body()["messages"][0]["content"], "sys");
  // An empty list of choices and a message without content are both valid records that carry no
  // text, so they end in the flow's own message and not in a parse error.
  fake.reply(R"({"choices":[]})");
  EXPECT_EQ(ask(AiProtocol::openai_compatible), "error:The model did not return a review.");
  fake.reply(R"({"choices":[{"message":{}}]})");
  EXPECT_EQ(ask(AiProtocol::openai_compatible), "error:The model did not return a review.");
  fake.reply("not json");
  EXPECT_EQ(ask(AiProtocol::openai_compatible),
            "error:Could not process response: expected value at line 1 column 2");

  // A block without text is passed over, so the second block supplies the reply. The system prompt
  // is a top-level field in this protocol, whereas the other one sends it as the first message.
  fake.reply(test::anthropic_answer({nullptr, "first", "second"}));
  EXPECT_EQ(ask(AiProtocol::anthropic), "first");
  EXPECT_EQ(fake.last_body()["system"], "sys");
  EXPECT_EQ(fake.last_body()["max_tokens"], 2400);
  // The first block with a text decides, even when it is blank.
  fake.reply(test::anthropic_answer({"  ", "a message"}));
  EXPECT_EQ(ask(AiProtocol::anthropic), "error:The model did not return a review.");
  fake.reply(R"({"content":[]})");
  EXPECT_EQ(ask(AiProtocol::anthropic), "error:The model did not return a review.");
}

// Whatever a service quotes back (a quota message naming the key, a value of
// the wrong type), no message of any flow carries the key.
TEST(AskAi, NoMessageQuotesTheKey) {
  RecordingTransport fake;
  AiPrompt prompt{"sys", "usr"};
  AiFlowParameters flow{0.3, 1500, "The model did not return a response."};
  // The second key holds a quote and a backslash, which JSON escapes. Its form in the raw answer
  // therefore differs from the key itself, and redaction has to catch both.
  for (std::string key : {"sk-test-quota-4f1c", "sk-\"quoted\\key"}) {
    std::string quoted = R"(quota exceeded for key )" + key;
    std::string in_json = Json(quoted).dump();
    auto messages = [&] {
      std::vector<std::string> all;
      for (AiProtocol protocol : {AiProtocol::openai_compatible, AiProtocol::anthropic}) {
        ResolvedAiProvider provider{protocol, "http://h/x", "m", key};
        all.push_back(ask_ai(provider, prompt, flow, fake.transport()).error());
        AiProviderSettings settings{protocol == AiProtocol::anthropic ? "anthropic" : "custom", "m",
                                    key, "http://h"};
        AiServices services{AiEndpoints{"http://h", "http://h"}, fake.transport()};
        // "no error" stands in for an unexpected success; it lacks the redaction mark, so the
        // checks below fail on it.
        auto draft = generate_pull_request_draft(settings, "changes", "en", services);
        all.push_back(draft ? "no error" : draft.error());
      }
      return all;
    };
    // One body serves both protocols: `choices` and `content` are each a string where a list is
    // expected, so either reader fails and quotes the value.
    fake.reply(R"({"choices":)" + in_json + R"(,"content":)" + in_json + "}");
    for (const std::string& message : messages()) {
      EXPECT_EQ(message.find(key), std::string::npos) << message;
      // Searching for a fragment of the second key also catches an escaped copy, which a search
      // for the plain key would miss.
      EXPECT_EQ(message.find("quoted"), std::string::npos) << message;
      EXPECT_NE(message.find("[redacted]"), std::string::npos) << message;
    }
    fake.reply(in_json, 429);
    for (const std::string& message : messages()) {
      // Both searches must land on the same position, so the phrase has to be followed directly by
      // the mark. They would also agree if neither text were found, which is why the next check
      // asks for the mark itself.
      EXPECT_EQ(message.find("quota exceeded for key [redacted]"), message.find("quota exceeded"))
          << message;
      EXPECT_NE(message.find("[redacted]"), std::string::npos) << message;
    }
  }
  fake.reply(R"({"choices":"quota exceeded for key sk-test-quota-4f1c"})");
  ResolvedAiProvider openai{AiProtocol::openai_compatible, "http://h/x", "m", "sk-test-quota-4f1c"};
  // The column refers to the answer as received, before redaction: 11 characters up to the colon,
  // an opening quote, 41 characters of text and the closing quote make 54. Counted on the redacted
  // text, it would be 46.
  EXPECT_EQ(ask_ai(openai, prompt, flow, fake.transport()).error(),
            "Could not process response: invalid type: string \"quota exceeded for key "
            "[redacted]\", expected a sequence at line 1 column 54");
}

// An answer nested past the reader's depth is refused like any unreadable one.
TEST(AskAi, RefusesDeepAnswers) {
  RecordingTransport fake;
  fake.reply(R"({"choices":)" + std::string(70'000, '[') + std::string(70'000, ']') + "}");
  AiFlowParameters flow{0.3, 1500, "The model did not return a response."};
  ResolvedAiProvider openai{AiProtocol::openai_compatible, "http://h/x", "m", "k"};
  // The object opens at column 1 and the brackets start at column 12, so column 138 is the 127th
  // bracket and the 128th open level. Reading stops there, long before the 70,000 brackets have
  // been descended.
  EXPECT_EQ(ask_ai(openai, {"s", "u"}, flow, fake.transport()).error(),
            "Could not process response: recursion limit exceeded at line 1 column 138");
}

}  // namespace
}  // namespace quarn
