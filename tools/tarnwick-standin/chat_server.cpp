/*
 * Serves the chat-completion route: each POST is checked for the expected bearer token first, then
 * its body is read. The answer goes back either as one JSON completion or as a server-sent event
 * stream of word pieces that ends with the done event. Every refusal uses the same JSON error
 * shape, and the server only starts listening once its address is bound.
 */
#include "chat_server.hpp"

#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "chat_reply.hpp"
#include "tarnwick/standin/bearer_token.hpp"
#include "tarnwick/standin/http_server.hpp"

namespace tarnwick::standin {
namespace {

// Pause between streamed words, so that the answer visibly arrives piece by piece.
constexpr auto word_interval = std::chrono::milliseconds(40);

// Errors always have the body {"error":{"message":…}}, so a client can read every refusal the same
// way.
void answer_error(httplib::Response& response, int status, std::string_view message) {
  response.status = status;
  response.set_content(nlohmann::json{{"error", {{"message", message}}}}.dump(),
                       "application/json");
}

// The pieces move into a shared vector because httplib calls the provider after the handler has
// returned. Each call sends one piece, or sends the done event and closes once `next` reaches the
// end.
void stream_reply(httplib::Response& response, std::vector<std::string> pieces) {
  auto shared = std::make_shared<std::vector<std::string>>(std::move(pieces));
  response.set_header("Cache-Control", "no-cache");
  response.set_chunked_content_provider(
      "text/event-stream",
      [shared, next = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
        if (next == shared->size()) {
          sink.write(done_event.data(), done_event.size());
          sink.done();
          return true;
        }
        // The first piece goes out at once and only later pieces wait, so a reply of N pieces
        // takes about (N-1) × 40 ms.
        if (next > 0) std::this_thread::sleep_for(word_interval);
        const std::string event = delta_event((*shared)[next++]);
        // A failed write returns false, which ends the stream once the client has gone.
        return sink.write(event.data(), event.size());
      });
}

}  // namespace

int run_chat_server(const ServeOptions& options, std::string token) {
  httplib::Server server;
  allow_cross_origin(server, app_origin);
  server.Post("/v1/chat/completions",
              [&](const httplib::Request& request, httplib::Response& response) {
                const auto presented = bearer_token(request);
                // The token is checked before the body is read, so a caller without the token gets
                // 401 even when the body is malformed.
                if (!presented || !secrets_equal(*presented, token)) {
                  answer_error(response, 401, "missing or wrong bearer token");
                  return;
                }
                const auto chat = read_chat_request(request.body);
                if (!chat) {
                  answer_error(response, 400, chat.error());
                  return;
                }
                if (chat->stream) {
                  stream_reply(response, reply_pieces(*chat, options.source));
                } else {
                  response.set_content(completion_body(*chat, options.source), "application/json");
                }
              });

  // The printed port is the one reported by the bind, not the one given in the options.
  const auto port = bind_http_server(server, options.http_bind);
  if (!port) {
    std::fprintf(stderr, "tarnwick serve: cannot listen on %s:%u\n", options.http_bind.host.c_str(),
                 options.http_bind.port);
    return 1;
  }
  std::fprintf(stderr, "tarnwick serve (stand-in): serving %s on http://%s:%u\n",
               options.source.c_str(), options.http_bind.host.c_str(), *port);
  server.listen_after_bind();
  return 1;  // the listener only stops on a failure
}

}  // namespace tarnwick::standin
