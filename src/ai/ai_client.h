// The chat services behind every AI flow: the provider settings a command
// receives, how they resolve to an endpoint, the two wire protocols (OpenAI
// chat completions, also spoken by compatible endpoints, and Anthropic
// messages), and how an answer is judged before its reply text is used.
//
// Requests leave through an AiTransport, one function from a request to the
// status and body. The program's transport is the HTTP module; tests hand in
// their own. The key travels only in the request's headers: no message built
// here ever contains it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/json_read.h"
#include "core/try.h"

namespace quarn {

// The four provider arguments every AI command reads by key.
struct AiProviderSettings {
  std::string provider;
  std::optional<std::string> model;
  std::optional<std::string> api_key;
  std::optional<std::string> base_url;
};

// The public services' origins; quarn-invoke may point them at a loopback
// stand-in. The request paths are appended to them.
struct AiEndpoints {
  std::string openai_origin = "https://api.openai.com";
  std::string anthropic_origin = "https://api.anthropic.com";
};

enum class AiProtocol { openai_compatible, anthropic };

struct ResolvedAiProvider {
  AiProtocol protocol = AiProtocol::openai_compatible;
  std::string endpoint;
  std::string model;
  std::optional<std::string> api_key;
};

inline constexpr std::string_view default_openai_model = "gpt-4o-mini";
inline constexpr std::string_view default_anthropic_model = "claude-3-5-haiku-latest";

// The commit message, review and split flows: blank values are absent, the
// provider is matched exactly, "openai" and "anthropic" need a key and
// default their model, "custom" needs a base URL and a model.
std::expected<ResolvedAiProvider, std::string> resolve_ai_provider(
    const AiProviderSettings& settings, const AiEndpoints& endpoints);
// The pull-request draft: the model is required and already checked, and an
// unknown provider is "Unknown AI provider.".
std::expected<ResolvedAiProvider, std::string> resolve_pull_request_provider(
    const AiProviderSettings& settings, const AiEndpoints& endpoints);

// Request bodies, written with their keys in this order.
struct AiChatMessage {
  std::string role;
  std::string content;
};

template <>
struct JsonRecord<AiChatMessage> {
  static constexpr std::string_view name = "AiChatMessage";
  static constexpr auto fields = std::make_tuple(json_field("role", &AiChatMessage::role),
                                                 json_field("content", &AiChatMessage::content));
};

struct OpenAiChatRequest {
  std::string model;
  std::vector<AiChatMessage> messages;
  // A double: a float would be written 0.30000001192092896.
  double temperature = 0.0;
};

template <>
struct JsonRecord<OpenAiChatRequest> {
  static constexpr std::string_view name = "OpenAiChatRequest";
  static constexpr auto fields =
      std::make_tuple(json_field("model", &OpenAiChatRequest::model),
                      json_field("messages", &OpenAiChatRequest::messages),
                      json_field("temperature", &OpenAiChatRequest::temperature));
};

struct AnthropicMessagesRequest {
  std::string model;
  std::uint32_t max_tokens = 0;
  std::string system;
  std::vector<AiChatMessage> messages;
};

template <>
struct JsonRecord<AnthropicMessagesRequest> {
  static constexpr std::string_view name = "AnthropicMessagesRequest";
  static constexpr auto fields =
      std::make_tuple(json_field("model", &AnthropicMessagesRequest::model),
                      json_field("max_tokens", &AnthropicMessagesRequest::max_tokens),
                      json_field("system", &AnthropicMessagesRequest::system),
                      json_field("messages", &AnthropicMessagesRequest::messages));
};

// Answer records. Texts are kept as sent (a NUL byte included): they are
// content, not names.
struct OpenAiResponseMessage {
  std::optional<RawText> content;
};
struct OpenAiChoice {
  OpenAiResponseMessage message;
};
struct OpenAiResponse {
  std::vector<OpenAiChoice> choices;
};
struct AnthropicContentBlock {
  std::optional<RawText> text;
};
struct AnthropicResponse {
  std::vector<AnthropicContentBlock> content;
};

// One record from a whole answer text: a single JSON value (white space
// around it only), none of the record's keys twice in one object (other keys
// may repeat). Errors are the reader's text with the line and column.
template <typename T>
std::expected<T, std::string> read_ai_record(std::string_view text) {
  QUARN_TRY(Json value, parse_json_text_marking_duplicates(text));
  auto record = JsonReader<T>::read(value);
  if (!record) return std::unexpected(json_text_error(text, record.error()));
  return std::move(*record);
}
std::expected<OpenAiResponse, std::string> read_openai_response(std::string_view text);
std::expected<AnthropicResponse, std::string> read_anthropic_response(std::string_view text);

// The transport seam.
inline constexpr std::chrono::seconds ai_request_timeout{60};
inline constexpr std::size_t ai_answer_limit = 8 * 1024 * 1024;

struct AiHttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // in sending order
  std::string body;
  std::chrono::seconds timeout = ai_request_timeout;
  // A longer answer body fails as unreadable.
  std::size_t answer_limit = ai_answer_limit;
};

struct AiHttpResponse {
  std::uint16_t status = 0;
  std::optional<std::string> content_type;
  std::string body;  // bytes as received
};

// Where an exchange broke down; `detail` is the client's own error text.
enum class AiTransportStage { client, send, read };
struct AiTransportFailure {
  AiTransportStage stage = AiTransportStage::send;
  std::string detail;
};

using AiTransport =
    std::function<std::expected<AiHttpResponse, AiTransportFailure>(const AiHttpRequest&)>;

// What every command uses unless a test hands in its own: the endpoints and
// the transport.
struct AiServices {
  AiEndpoints endpoints;
  AiTransport transport;
};

// POST requests with the headers of each protocol.
AiHttpRequest openai_http_request(std::string_view url, const std::optional<std::string>& api_key,
                                  const OpenAiChatRequest& body);
AiHttpRequest anthropic_http_request(std::string_view url, std::string_view api_key,
                                     const AnthropicMessagesRequest& body);

// The commit message, review and split flows share one family of messages;
// the pull-request draft has its own.
enum class AiMessageFamily { assistant, pull_request_draft };

// Decodes an answer body with the charset its Content-Type names (UTF-8 when
// none), invalid bytes replaced.
std::string decode_answer_text(std::string_view body,
                               const std::optional<std::string>& content_type);

// The message with the request's key (Authorization bearer, x-api-key)
// replaced wherever it appears, for texts that carry what a service said.
inline constexpr std::string_view redacted_key = "[redacted]";
std::string without_key(std::string message, const AiHttpRequest& request);

// Sends one request and answers the body text of a 2xx answer, or the
// family's message for a failed send, an unreadable body (also one beyond
// the request's answer limit) or another status.
std::expected<std::string, std::string> exchange_ai_request(const AiHttpRequest& request,
                                                            AiProtocol protocol,
                                                            AiMessageFamily family,
                                                            const AiTransport& transport);

// Sends one request and reads the whole answer as the protocol's record:
// exchange_ai_request's messages, then the family's parse-failure message
// (the assistant flows' "Could not process response: {}", the draft's
// reader text alone). No message carries the request's key.
std::expected<OpenAiResponse, std::string> ask_openai_record(const AiHttpRequest& request,
                                                             AiMessageFamily family,
                                                             const AiTransport& transport);
std::expected<AnthropicResponse, std::string> ask_anthropic_record(const AiHttpRequest& request,
                                                                   AiMessageFamily family,
                                                                   const AiTransport& transport);

struct AiPrompt {
  std::string system;
  std::string user;
};

// A flow's request parameters and its message for a missing reply.
struct AiFlowParameters {
  double temperature = 0.0;
  std::uint32_t max_tokens = 0;
  std::string_view empty_reply_message;
};

// The cleaned reply of the commit message, review and split flows: the first
// choice's content, or the first content block that carries a text.
std::expected<std::string, std::string> ask_openai_compatible(
    std::string_view url, std::string_view model, const std::optional<std::string>& api_key,
    const AiPrompt& prompt, const AiFlowParameters& flow, const AiTransport& transport);
std::expected<std::string, std::string> ask_anthropic(
    std::string_view url, std::string_view api_key, std::string_view model, const AiPrompt& prompt,
    const AiFlowParameters& flow, const AiTransport& transport);
// Either of the two, by the resolved provider's protocol.
std::expected<std::string, std::string> ask_ai(const ResolvedAiProvider& provider,
                                               const AiPrompt& prompt, const AiFlowParameters& flow,
                                               const AiTransport& transport);

// The transport of the program: the HTTP module's client.
AiTransport http_ai_transport();

}  // namespace quarn
