#include "chat_reply.hpp"

#include <nlohmann/json.hpp>

namespace tarnwick::standin {
namespace {

using nlohmann::json;

std::string reply_text(const ChatRequest& request, std::string_view source) {
  std::string text = "This is the development stand-in of the local server, serving " +
                     std::string(source) + " as " + request.model + ".";
  // If the last user message is empty, or there is none, the echo is left out.
  if (!request.last_user_message.empty()) text += " You wrote: " + request.last_user_message;
  return text;
}

}  // namespace

std::expected<ChatRequest, std::string> read_chat_request(std::string_view body) {
  const json request = json::parse(body, nullptr, false);
  if (request.is_discarded() || !request.is_object()) {
    return std::unexpected("the body must be a JSON object");
  }
  const auto model = request.find("model");
  if (model == request.end() || !model->is_string()) {
    return std::unexpected("`model` must be a string");
  }
  const auto messages = request.find("messages");
  if (messages == request.end() || !messages->is_array()) {
    return std::unexpected("`messages` must be an array");
  }
  // stream stays false when the key is absent.
  ChatRequest result{.model = model->get<std::string>(), .last_user_message = {}, .stream = false};
  for (const json& message : *messages) {
    if (!message.is_object() || !message.contains("role") || !message.contains("content") ||
        !message["role"].is_string() || !message["content"].is_string()) {
      return std::unexpected("each message needs a string `role` and a string `content`");
    }
    // Later user messages overwrite earlier ones, so only the last is echoed; messages with other
    // roles are checked but otherwise ignored.
    if (message["role"] == "user") result.last_user_message = message["content"].get<std::string>();
  }
  if (const auto stream = request.find("stream"); stream != request.end()) {
    if (!stream->is_boolean()) return std::unexpected("`stream` must be true or false");
    result.stream = stream->get<bool>();
  }
  return result;
}

std::vector<std::string> reply_pieces(const ChatRequest& request, std::string_view source) {
  const std::string text = reply_text(request, source);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    // Each piece keeps its trailing blank, so joining the pieces in order rebuilds the text
    // exactly. For example, "You wrote: hi" gives "You ", "wrote: " and "hi".
    const std::size_t blank = text.find(' ', start);
    const std::size_t end = blank == std::string::npos ? text.size() : blank + 1;
    pieces.push_back(text.substr(start, end - start));
    start = end;
  }
  return pieces;
}

std::string delta_event(std::string_view piece) {
  const json event = {{"choices", json::array({{{"delta", {{"content", piece}}}}})}};
  // Each event is one SSE data line followed by a blank line.
  return "data: " + event.dump() + "\n\n";
}

std::string completion_body(const ChatRequest& request, std::string_view source) {
  const json message = {{"role", "assistant"}, {"content", reply_text(request, source)}};
  return json{{"model", request.model},
              {"choices", json::array({{{"index", 0}, {"message", message}}})}}
      .dump();
}

}  // namespace tarnwick::standin
