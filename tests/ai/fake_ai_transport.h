// A transport that records every request and answers from a fixed reply,
// for the flows' tests that need no HTTP server.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ai/ai_client.h"
#include "core/json.h"

namespace quarn::test {

struct RecordingTransport {
  std::vector<AiHttpRequest> requests;
  std::expected<AiHttpResponse, AiTransportFailure> answer = AiHttpResponse{200, {}, "{}"};

  AiTransport transport() {
    return [this](const AiHttpRequest& request) {
      requests.push_back(request);
      return answer;
    };
  }
  void reply(std::string body, std::uint16_t status = 200) {
    answer = AiHttpResponse{status, "application/json", std::move(body)};
  }
  Json last_body() const { return Json::parse(requests.back().body); }
  // The value of the last request's header `name`, or "" when not sent.
  std::string header(std::string_view name) const {
    for (const auto& [key, value] : requests.back().headers) {
      if (key == name) return value;
    }
    return "";
  }
  bool has_header(std::string_view name) const {
    for (const auto& header : requests.back().headers) {
      if (header.first == name) return true;
    }
    return false;
  }
};

// A chat-completions answer whose first choice says `content`.
inline std::string openai_answer(const std::string& content) {
  return write_json(
      Json{{"choices", Json::array({Json{{"message", Json{{"content", content}}}}})}});
}

// A messages answer with one text block per entry (null: a block without text).
inline std::string anthropic_answer(const std::vector<Json>& texts) {
  Json blocks = Json::array();
  for (const Json& text : texts) {
    Json block{{"type", "text"}};
    if (!text.is_null()) block["text"] = text;
    blocks.push_back(block);
  }
  return write_json(Json{{"content", blocks}});
}

}  // namespace quarn::test
