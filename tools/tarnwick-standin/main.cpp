// Development stand-in for the `tarnwick` command-line tool: the two roles the desktop app runs.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "chat_server.hpp"
#include "command_line.hpp"
#include "node_simulation.hpp"
#include "status_socket_server.hpp"

namespace {

using namespace tarnwick::standin;

int serve(const ServeOptions& options) {
  const char* token = std::getenv("TARNWICK_SERVE_LOCAL_TOKEN");
  if (!token || !*token) {
    // Without a token every request would be refused; say so instead of serving nothing.
    std::fputs("tarnwick serve: TARNWICK_SERVE_LOCAL_TOKEN must hold the access token\n", stderr);
    return 2;
  }
  return run_chat_server(options, token);
}

int node_run(const NodeRunOptions& options) {
  return run_status_socket(options.status_socket, simulated_status_lines(node_profile(options)));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto command = parse_command_line(args);
  if (!command) {
    std::fprintf(stderr, "%s\n", command.error().c_str());
    return 2;
  }
  if (const auto* options = std::get_if<ServeOptions>(&*command)) return serve(*options);
  return node_run(std::get<NodeRunOptions>(*command));
}
