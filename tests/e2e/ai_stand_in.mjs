// A stand-in for an OpenAI-compatible chat-completions service on
// 127.0.0.1, for the end-to-end runs that set it up as the custom AI
// provider. Every request is recorded (method, path, headers, body, and the
// body parsed as JSON when it is); each answer comes from `reply`, called
// with the recorded request: a string becomes the message content of a
// chat completion, `{ status, body }` is sent as it is (a refusal, or an
// answer of another shape).
import { createServer } from "node:http";

export function chatCompletion(content) {
  return {
    id: "chatcmpl-stand-in",
    object: "chat.completion",
    choices: [
      {
        index: 0,
        message: { role: "assistant", content },
        finish_reason: "stop",
      },
    ],
  };
}

// The last user message of a recorded chat request, or "".
export function lastUserMessage(request) {
  const messages = request.json?.messages ?? [];
  const users = messages.filter((message) => message.role === "user");
  return String(users.at(-1)?.content ?? "");
}

export async function startAiStandIn({ reply }) {
  const requests = [];
  const server = createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const body = Buffer.concat(chunks).toString("utf8");
      let json = null;
      try {
        json = JSON.parse(body);
      } catch {
        // Recorded as text only.
      }
      const seen = {
        method: request.method,
        url: request.url,
        headers: request.headers,
        body,
        json,
      };
      requests.push(seen);
      let answer;
      if (
        request.method !== "POST" ||
        !request.url.endsWith("/chat/completions")
      ) {
        answer = { status: 404, body: { error: { message: "Not found" } } };
      } else {
        const given = reply(seen);
        answer =
          typeof given === "string"
            ? { status: 200, body: chatCompletion(given) }
            : given;
      }
      const text =
        typeof answer.body === "string"
          ? answer.body
          : JSON.stringify(answer.body);
      response.writeHead(answer.status, { "Content-Type": "application/json" });
      response.end(text);
    });
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address();
  return {
    // What the custom provider's endpoint field takes.
    baseUrl: `http://127.0.0.1:${port}/v1`,
    requests,
    close: () => new Promise((done) => server.close(done)),
  };
}

// The stored AI settings that make the stand-in the custom provider.
export function customAiSettings(baseUrl, model = "stand-in-model") {
  return {
    provider: "custom",
    openaiModel: "gpt-4o-mini",
    anthropicModel: "claude-3-5-haiku-latest",
    customBaseUrl: baseUrl,
    customModel: model,
  };
}
