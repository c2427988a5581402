/*
 * Turns provider settings and a prompt into a cleaned reply, or into an error text ready for the
 * user. The resolve functions settle protocol, endpoint, model and key; ask_ai then picks the
 * protocol, whose function builds the request and sends it through ask_for_record and
 * exchange_ai_request. There the transport's answer is decoded, its status judged, and the text
 * read as a JSON record. No state is kept between calls. The request is passed along to the error
 * paths because its headers tell without_key which key to strike out.
 */
#include "ai/ai_client.h"

#include <iconv.h>

#include <cerrno>

#include "ai/ai_text.h"
#include "core/quoting.h"
#include "core/text.h"
#include "http/http_client.h"
#include "http/url.h"

namespace quarn {

// The answer records are described from the inside out: a specialization must be declared before
// anything instantiates the template for that type, and OpenAiResponse reaches this one through
// OpenAiChoice.
template <>
struct JsonRecord<OpenAiResponseMessage> {
  static constexpr std::string_view name = "OpenAiResponseMessage";
  static constexpr auto fields =
      std::make_tuple(json_field("content", &OpenAiResponseMessage::content));
};

template <>
struct JsonRecord<OpenAiChoice> {
  static constexpr std::string_view name = "OpenAiChoice";
  static constexpr auto fields = std::make_tuple(json_field("message", &OpenAiChoice::message));
};

template <>
struct JsonRecord<AnthropicContentBlock> {
  static constexpr std::string_view name = "AnthropicContentBlock";
  static constexpr auto fields = std::make_tuple(json_field("text", &AnthropicContentBlock::text));
};

namespace {

constexpr std::string_view openai_chat_path = "/v1/chat/completions";
constexpr std::string_view anthropic_messages_path = "/v1/messages";
constexpr std::string_view anthropic_version = "2023-06-01";

}  // namespace

template <>
struct JsonRecord<OpenAiResponse> {
  static constexpr std::string_view name = "OpenAiResponse";
  // An empty list is no error at this level; ask_openai_compatible turns it into the flow's
  // empty-reply message.
  static constexpr auto fields =
      std::make_tuple(json_default_field("choices", &OpenAiResponse::choices));
};

template <>
struct JsonRecord<AnthropicResponse> {
  static constexpr std::string_view name = "AnthropicResponse";
  static constexpr auto fields =
      std::make_tuple(json_default_field("content", &AnthropicResponse::content));
};

namespace {

// Treats a blank setting as absent but hands a non-blank one back untrimmed: "  " gives nullopt,
// while " m " stays " m ".
std::optional<std::string> present(const std::optional<std::string>& value) {
  if (!value || trim(*value).empty()) return std::nullopt;
  return value;
}

std::string custom_endpoint(std::string_view base_url) {
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  return std::string(base_url) + "/chat/completions";
}

// The headers that carry the user's key.
bool is_key_header(std::string_view name) {
  // Header names are case-insensitive in HTTP, hence the lowering. without_key recognises the same
  // two names, so a new key header has to be added in both places.
  const std::string lowered = ascii_lower(name);
  return lowered == "authorization" || lowered == "x-api-key";
}

// Prefixes are literals at the call sites; an empty one leaves the detail standing alone, as the
// draft family does for reader errors.
std::string family_message(AiMessageFamily family, std::string_view assistant_prefix,
                           std::string_view draft_prefix, std::string_view detail) {
  std::string_view prefix = family == AiMessageFamily::assistant ? assistant_prefix : draft_prefix;
  return std::string(prefix) + std::string(detail);
}

}  // namespace

std::expected<ResolvedAiProvider, std::string> resolve_ai_provider(
    const AiProviderSettings& settings, const AiEndpoints& endpoints) {
  const auto model = present(settings.model);
  const auto api_key = present(settings.api_key);
  const auto base_url = present(settings.base_url);
  // The provider name is compared as given, without trimming or lowering, so "OpenAI" ends at the
  // unknown-provider message. A base URL is ignored for the two public services.
  if (settings.provider == "anthropic") {
    if (!api_key) return std::unexpected("Anthropic API key is missing.");
    return ResolvedAiProvider{AiProtocol::anthropic,
                              endpoints.anthropic_origin + std::string(anthropic_messages_path),
                              model.value_or(std::string(default_anthropic_model)), api_key};
  }
  if (settings.provider == "openai") {
    if (!api_key) return std::unexpected("OpenAI API key is missing.");
    return ResolvedAiProvider{AiProtocol::openai_compatible,
                              endpoints.openai_origin + std::string(openai_chat_path),
                              model.value_or(std::string(default_openai_model)), api_key};
  }
  if (settings.provider == "custom") {
    // With both values missing, the endpoint message wins because it is tested first. The key
    // stays optional here, since a custom endpoint may not ask for one.
    if (!base_url) return std::unexpected("Endpoint URL is missing.");
    if (!model) return std::unexpected("Model name is missing.");
    return ResolvedAiProvider{AiProtocol::openai_compatible, custom_endpoint(*base_url), *model,
                              api_key};
  }
  return std::unexpected("Unknown AI provider: " + settings.provider);
}

std::expected<ResolvedAiProvider, std::string> resolve_pull_request_provider(
    const AiProviderSettings& settings, const AiEndpoints& endpoints) {
  // This test must precede the delegation: resolve_ai_provider would answer an unknown name with a
  // message that repeats the name. A provider added there needs adding to this list too, or the
  // draft flow refuses it.
  if (settings.provider != "anthropic" && settings.provider != "openai" &&
      settings.provider != "custom") {
    return std::unexpected("Unknown AI provider.");
  }
  // The command checked the model first, so no default model applies here.
  if (!present(settings.model)) return std::unexpected("Model name is missing.");
  return resolve_ai_provider(settings, endpoints);
}

std::expected<OpenAiResponse, std::string> read_openai_response(std::string_view text) {
  return read_ai_record<OpenAiResponse>(text);
}

std::expected<AnthropicResponse, std::string> read_anthropic_response(std::string_view text) {
  return read_ai_record<AnthropicResponse>(text);
}

AiHttpRequest openai_http_request(std::string_view url, const std::optional<std::string>& api_key,
                                  const OpenAiChatRequest& body) {
  AiHttpRequest request;
  request.url = std::string(url);
  // Key order in the body follows the fields tuple of the request's JsonRecord in the header.
  request.body = write_json(Json(body));
  request.headers.emplace_back("Content-Type", "application/json");
  // A blank key sends no Authorization header at all, rather than a bare "Bearer ". This is the
  // normal case for a custom endpoint without a key.
  if (api_key && !trim(*api_key).empty()) {
    request.headers.emplace_back("Authorization", "Bearer " + *api_key);
  }
  return request;
}

AiHttpRequest anthropic_http_request(std::string_view url, std::string_view api_key,
                                     const AnthropicMessagesRequest& body) {
  AiHttpRequest request;
  request.url = std::string(url);
  request.body = write_json(Json(body));
  // Sent without a blank check: resolve_ai_provider does not produce an Anthropic provider unless
  // a non-blank key was given.
  request.headers.emplace_back("x-api-key", std::string(api_key));
  request.headers.emplace_back("anthropic-version", std::string(anthropic_version));
  request.headers.emplace_back("Content-Type", "application/json");
  return request;
}

std::string decode_answer_text(std::string_view body,
                               const std::optional<std::string>& content_type) {
  std::string charset;
  if (content_type) {
    // Only the search runs on the lowered copy. ASCII lowering keeps the length, so the offset
    // found is valid in the original, from which the name is taken as written.
    std::string lowered = ascii_lower(*content_type);
    std::size_t at = lowered.find("charset=");
    if (at != std::string::npos) {
      // The 8 is the length of "charset=". For text/plain; Charset="ISO-8859-1"; x=y the value is
      // cut at the semicolon, trimmed and unquoted, leaving ISO-8859-1. Without a later semicolon,
      // find gives npos and substr keeps the whole rest.
      std::string_view value = std::string_view(*content_type).substr(at + 8);
      value = value.substr(0, value.find(';'));
      value = trim(value);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      charset = std::string(value);
    }
  }
  const std::string label = ascii_lower(charset);
  // UTF-8 or no charset needs no converter; invalid bytes are still replaced.
  if (label.empty() || label == "utf-8" || label == "utf8") return to_valid_utf8(body);
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  // A charset the system does not know is read as UTF-8.
  if (converter == reinterpret_cast<iconv_t>(-1)) return to_valid_utf8(body);
  std::string text;
  text.reserve(body.size());
  char buffer[4096];
  // iconv takes a non-const input pointer although it does not write to the input, so the cast
  // leaves the body unchanged.
  char* in = const_cast<char*>(body.data());
  std::size_t in_left = body.size();
  while (in_left > 0) {
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    std::size_t converted = iconv(converter, &in, &in_left, &out, &out_left);
    // Output is appended before the result is examined, because iconv may have converted part of
    // the input before stopping with an error.
    text.append(buffer, static_cast<std::size_t>(out - buffer));
    // Any result but -1 means the whole input was consumed.
    if (converted != static_cast<std::size_t>(-1)) break;
    // E2BIG only says the 4096-byte buffer is full. iconv has already advanced in and in_left, so
    // the next round resumes where it stopped with an empty buffer.
    if (errno == E2BIG) continue;
    // An invalid or cut-off sequence: one replacement character per byte.
    text += "\xEF\xBF\xBD";
    // Stepping over the offending byte guarantees progress; without it iconv would stop at the
    // same place forever.
    ++in;
    --in_left;
  }
  iconv_close(converter);
  return to_valid_utf8(text);
}

// Works on its own copy of the message and takes the key from the request's headers, so callers
// need not pass the key separately. Headers other than the two key headers are passed over.
std::string without_key(std::string message, const AiHttpRequest& request) {
  for (const auto& [name, value] : request.headers) {
    std::string_view secret = value;
    if (ascii_lower(name) == "authorization") {
      // The scheme word is not part of the secret: for "Bearer abc" only "abc" is searched for, so
      // a text quoting the bare key is caught as well.
      if (!secret.starts_with("Bearer ")) continue;
      secret.remove_prefix(7);
    } else if (ascii_lower(name) != "x-api-key") {
      continue;
    }
    // An empty search string is found at every position, and one made of spaces would replace
    // ordinary spaces in the message.
    if (trim(secret).empty()) continue;
    // As sent, and as a reader message quotes it inside a string.
    std::string quoted = debug_quote(secret);
    // The substr drops the quotation marks that debug_quote puts around the text, because the key
    // may sit in the middle of a longer quoted string.
    for (std::string_view form : {secret, std::string_view(quoted).substr(1, quoted.size() - 2)}) {
      // The search resumes behind the inserted marker, so a key that happens to occur within
      // "[redacted]" cannot be matched in its own replacement and keep the loop going. With a key
      // found at 8, the next search starts at 18.
      for (std::size_t at = message.find(form); at != std::string::npos;
           at = message.find(form, at + redacted_key.size())) {
        message.replace(at, form.size(), redacted_key);
      }
    }
  }
  return message;
}

namespace {

std::expected<AiHttpResponse, AiTransportFailure> send_checked(const AiHttpRequest& request,
                                                               const AiTransport& transport) {
  // A key holding a line break would end its header and start another; the
  // HTTP client's own rule, checked here for every transport.
  for (const auto& header : request.headers) {
    // Runs before the transport is called, so a refused header means nothing was sent. The failure
    // is reported under the send stage like a failed request.
    if (!is_sendable_header_value(header.second)) {
      return std::unexpected(
          AiTransportFailure{AiTransportStage::send, std::string(unsendable_header_error)});
    }
  }
  // AiTransport is a std::function, and calling an empty one would throw instead of yielding an
  // error text.
  if (!transport) {
    return std::unexpected(
        AiTransportFailure{AiTransportStage::client, "no HTTP client is available"});
  }
  // A transport failure passes through unchanged; the size rule below applies to answers only, and
  // a body of exactly answer_limit bytes is accepted.
  auto answer = transport(request);
  // The transport stops reading at the limit; a longer body is never used.
  if (answer && answer->body.size() > request.answer_limit) {
    return std::unexpected(AiTransportFailure{
        AiTransportStage::read,
        "the answer is larger than " + std::to_string(request.answer_limit) + " bytes"});
  }
  return answer;
}

// The stage chooses the wording. Client failures read the same for both families, send failures
// name Anthropic only for the assistant family, and read failures leave the switch for the return
// below.
std::string exchange_message(const AiHttpRequest& request, AiProtocol protocol,
                             AiMessageFamily family, const AiTransportFailure& failure) {
  switch (failure.stage) {
    case AiTransportStage::client:
      return "Could not create HTTP client: " + failure.detail;
    case AiTransportStage::send:
      return family_message(family,
                            protocol == AiProtocol::anthropic ? "Request to Anthropic failed: "
                                                              : "Request to the AI model failed: ",
                            "AI request failed: ", without_key(failure.detail, request));
    case AiTransportStage::read:
      break;
  }
  return family_message(family, "Could not read response: ", "",
                        without_key(failure.detail, request));
}

}  // namespace

std::expected<std::string, std::string> exchange_ai_request(const AiHttpRequest& request,
                                                            AiProtocol protocol,
                                                            AiMessageFamily family,
                                                            const AiTransport& transport) {
  auto answer = send_checked(request, transport);
  if (!answer) return std::unexpected(exchange_message(request, protocol, family, answer.error()));
  // Decoding comes before the status test because the body of an error answer is shown to the user
  // too.
  std::string text = decode_answer_text(answer->body, answer->content_type);
  // Only 2xx counts as success, so a redirect status such as 301 that reaches this point is
  // reported as an API error.
  if (answer->status < 200 || answer->status > 299) {
    // The whole body is the message, but a service that echoes the key
    // must not put it in front of the user.
    return std::unexpected(
        family_message(family, "API error (", "AI API error (",
                       status_line(answer->status) + "): " + without_key(text, request)));
  }
  return text;
}

namespace {

// The answer as one record. The service's words reach the user in the
// status message and in the reader's message (which quotes a value of the
// wrong type); both pass through without_key here, once for every flow.
template <typename Record>
std::expected<Record, std::string> ask_for_record(const AiHttpRequest& request, AiProtocol protocol,
                                                  AiMessageFamily family,
                                                  const AiTransport& transport) {
  // On failure this returns the finished message at once; exchange_ai_request has already worded
  // it and removed the key.
  QUARN_TRY(std::string text, exchange_ai_request(request, protocol, family, transport));
  auto record = read_ai_record<Record>(text);
  if (!record) {
    // The key is removed from the complete message, after the reader's text has been joined to its
    // prefix.
    return std::unexpected(without_key(
        family_message(family, "Could not process response: ", "", record.error()), request));
  }
  return record;
}

}  // namespace

std::expected<OpenAiResponse, std::string> ask_openai_record(const AiHttpRequest& request,
                                                             AiMessageFamily family,
                                                             const AiTransport& transport) {
  return ask_for_record<OpenAiResponse>(request, AiProtocol::openai_compatible, family, transport);
}

std::expected<AnthropicResponse, std::string> ask_anthropic_record(const AiHttpRequest& request,
                                                                   AiMessageFamily family,
                                                                   const AiTransport& transport) {
  return ask_for_record<AnthropicResponse>(request, AiProtocol::anthropic, family, transport);
}

std::expected<std::string, std::string> ask_openai_compatible(
    std::string_view url, std::string_view model, const std::optional<std::string>& api_key,
    const AiPrompt& prompt, const AiFlowParameters& flow, const AiTransport& transport) {
  // The system prompt travels as the first message of the list. flow.max_tokens has no field in
  // this body and is not sent.
  OpenAiChatRequest body{
      std::string(model), {{"system", prompt.system}, {"user", prompt.user}}, flow.temperature};
  QUARN_TRY(OpenAiResponse response, ask_openai_record(openai_http_request(url, api_key, body),
                                                       AiMessageFamily::assistant, transport));
  const std::string empty(flow.empty_reply_message);
  // An empty list has to be ruled out before front() is called. Choices after the first are
  // ignored.
  if (response.choices.empty() || !response.choices.front().message.content) {
    return std::unexpected(empty);
  }
  std::string reply = clean_ai_text(response.choices.front().message.content->text);
  // A reply that was only fences, quotes or white space cleans to nothing and counts as missing.
  if (reply.empty()) return std::unexpected(empty);
  return reply;
}

std::expected<std::string, std::string> ask_anthropic(
    std::string_view url, std::string_view api_key, std::string_view model, const AiPrompt& prompt,
    const AiFlowParameters& flow, const AiTransport& transport) {
  // This protocol carries the system prompt in a field of its own, so messages holds just the
  // user's turn. The flow's temperature is not sent.
  AnthropicMessagesRequest body{
      std::string(model), flow.max_tokens, prompt.system, {{"user", prompt.user}}};
  QUARN_TRY(AnthropicResponse response,
            ask_anthropic_record(anthropic_http_request(url, api_key, body),
                                 AiMessageFamily::assistant, transport));
  // Blocks without a text are skipped. With a textless block followed by "Fix bug", the second
  // supplies the reply; if no block has a text, the loop ends at the same empty-reply message as
  // the break.
  for (const AnthropicContentBlock& block : response.content) {
    if (!block.text) continue;
    // Only the first block with a text counts, even when it cleans to nothing.
    std::string reply = clean_ai_text(block.text->text);
    if (reply.empty()) break;
    return reply;
  }
  return std::unexpected(std::string(flow.empty_reply_message));
}

std::expected<std::string, std::string> ask_ai(const ResolvedAiProvider& provider,
                                               const AiPrompt& prompt, const AiFlowParameters& flow,
                                               const AiTransport& transport) {
  if (provider.protocol == AiProtocol::anthropic) {
    // The fallback to "" only satisfies the parameter type; a provider from resolve_ai_provider
    // has a key for this protocol.
    return ask_anthropic(provider.endpoint, provider.api_key.value_or(""), provider.model, prompt,
                         flow, transport);
  }
  return ask_openai_compatible(provider.endpoint, provider.model, provider.api_key, prompt, flow,
                               transport);
}

namespace {

// The client reads the body within the exchange and answers one error text;
// these are the ones that arise after the answer began.
bool is_read_failure(std::string_view detail) {
  // Matches the wording of the HTTP client's errors, so the two must change together. An unmatched
  // text is classed as a send failure, which gives the user the request-failed message instead of
  // the unreadable-response one.
  return detail == "response body too large" || detail.starts_with("transfer closed with");
}

}  // namespace

AiTransport http_ai_transport() {
  // The lambda captures nothing, so the transport can be copied and called repeatedly; whatever a
  // call needs comes from the request, including its time-out and size limit.
  return [](const AiHttpRequest& request) -> std::expected<AiHttpResponse, AiTransportFailure> {
    // One client per call; the time-out covers the whole request.
    auto client = HttpClient::build({.connect_timeout = request.timeout,
                                     .total_timeout = request.timeout,
                                     .max_body_bytes = request.answer_limit});
    if (!client)
      return std::unexpected(AiTransportFailure{AiTransportStage::client, client.error()});
    // The parser would forgive spaces around the address; an endpoint is
    // used exactly as the user gave it, so such an address does not send.
    if (trim(request.url) != request.url) {
      return std::unexpected(
          AiTransportFailure{AiTransportStage::send, "URL with surrounding white space"});
    }
    auto url = parse_url(request.url);
    if (!url) return std::unexpected(AiTransportFailure{AiTransportStage::send, url.error()});
    HttpRequest http;
    http.method = "POST";
    http.url = std::move(*url);
    for (const auto& [name, value] : request.headers) {
      // Key headers take the client's separate path for secrets; headers are added in the order
      // the request lists them.
      if (is_key_header(name)) {
        http.add_secret_header(name, value);
      } else {
        http.add_header(name, value);
      }
    }
    http.body = request.body;
    auto response = client->send(http);
    if (!response) {
      return std::unexpected(AiTransportFailure{
          is_read_failure(response.error()) ? AiTransportStage::read : AiTransportStage::send,
          response.error()});
    }
    AiHttpResponse answer;
    answer.status = static_cast<std::uint16_t>(response->status);
    // Without this header content_type stays empty and decode_answer_text assumes UTF-8.
    if (auto type = response->header("Content-Type")) answer.content_type = std::string(*type);
    answer.body = std::move(response->body);
    return answer;
  };
}

}  // namespace quarn
