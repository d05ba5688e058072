// Development stand-in for the coordinator and the geolocation service.
#include <cstdio>
#include <optional>
#include <string_view>

#include "coordinator_server.hpp"

int main(int argc, char** argv) {
  using namespace tarnwick::standin;
  std::optional<ListenAddress> listen;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag != "--listen") {
      std::fprintf(stderr, "tarnwick-coordinator-standin: unknown flag `%s`\n", argv[i]);
      return 2;
    }
    // The value after --listen is consumed here. A repeated --listen overrides the earlier one,
    // and a missing or unparsable value exits with 2.
    if (i + 1 == argc || !(listen = parse_listen_address(argv[++i]))) {
      std::fputs("tarnwick-coordinator-standin: --listen takes host:port\n", stderr);
      return 2;
    }
  }
  // There is no default address, so without any --listen only the usage line is printed.
  if (!listen) {
    std::fputs("usage: tarnwick-coordinator-standin --listen host:port (port 0: any free one)\n",
               stderr);
    return 2;
  }
  return run_coordinator(*listen);
}
