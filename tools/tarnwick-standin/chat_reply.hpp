#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::standin {

// The parts of an OpenAI-style chat-completion request that the stand-in reads.
struct ChatRequest {
  std::string model;
  std::string last_user_message;  // empty when no user message was sent
  bool stream = false;
};

// Reads the request body, or gives a message naming what is wrong with it.
std::expected<ChatRequest, std::string> read_chat_request(std::string_view body);

// The answer, split into the pieces that are streamed one by one (words with their blanks).
std::vector<std::string> reply_pieces(const ChatRequest& request, std::string_view source);

// One server-sent event carrying a piece of the answer as a completion delta.
std::string delta_event(std::string_view piece);

// The event that ends the stream.
inline constexpr std::string_view done_event = "data: [DONE]\n\n";

// The whole answer as one non-streamed completion.
std::string completion_body(const ChatRequest& request, std::string_view source);

}  // namespace tarnwick::standin
