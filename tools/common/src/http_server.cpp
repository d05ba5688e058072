/*
 * Binds an httplib server either to a fixed port or to one the system picks, and adds cross-origin
 * support for one origin. A catch-all OPTIONS route answers preflights, and a post-routing handler
 * marks each response.
 */
#include "tarnwick/standin/http_server.hpp"

#include <string>

namespace tarnwick::standin {

std::optional<std::uint16_t> bind_http_server(httplib::Server& server,
                                              const ListenAddress& address) {
  // The library's default also sets SO_REUSEPORT, which would let a second server share a
  // port that is already taken instead of failing.
  server.set_socket_options([](socket_t socket) {
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
  // Port 0 leaves the choice to the system; bind_to_any_port returns the chosen port, or a
  // non-positive value when binding fails.
  if (address.port == 0) {
    const int port = server.bind_to_any_port(address.host);
    if (port <= 0) return std::nullopt;
    return static_cast<std::uint16_t>(port);
  }
  if (!server.bind_to_port(address.host, address.port)) return std::nullopt;
  return address.port;
}

void allow_cross_origin(httplib::Server& server, std::string_view origin) {
  server.Options(".*", [](const httplib::Request&, httplib::Response& response) {
    response.status = 204;
    response.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    response.set_header("Access-Control-Allow-Headers", "authorization, content-type");
    response.set_header("Access-Control-Max-Age", "600");
  });
  server.set_post_routing_handler(
      [origin = std::string(origin)](const httplib::Request& request, httplib::Response& response) {
        // Vary: Origin goes on every response, matched or not, so a cache never hands one origin's
        // allowance to another. Only an exact string match of the Origin header gets
        // Access-Control-Allow-Origin.
        response.set_header("Vary", "Origin");
        if (request.get_header_value("Origin") == origin) {
          response.set_header("Access-Control-Allow-Origin", origin);
        }
      });
}

}  // namespace tarnwick::standin
