#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/base/child_process.hpp"
#include "tarnwick/base/error.hpp"
#include "tarnwick/crypto/secret.hpp"

namespace tarnwick::core {

// The local inference server's child process and what the web UI needs to reach it. Its owner
// serialises every use.
struct LocalServe {
  std::optional<ChildProcess> child;  // killed if dropped while it runs
  std::string program;
  std::string addr;  // loopback address the server binds
  std::optional<std::string> source;
  std::optional<crypto::SecretString> token;  // 64 lowercase hex digits, new for every start
  std::optional<std::string> last_error;      // why the last server ended on its own
};

// What the web UI is told about the server.
struct LocalServeStatus {
  bool running = false;
  std::optional<std::string> source;
  std::string endpoint;
  std::optional<crypto::SecretString> token;
  std::optional<std::string> error;
};

inline constexpr char kServeAlreadyRunningText[] =
    "a local server is already running \u2014 stop it first";
inline constexpr char kServeStoppedText[] =
    "the local server stopped unexpectedly \u2014 check the model source";
// The variable that hands the access token to the server.
inline constexpr char kServeTokenVariable[] = "TARNWICK_SERVE_LOCAL_TOKEN";

// Program "tarnwick", address "127.0.0.1:8080", nothing running.
LocalServe local_serve_defaults();

// "serve", the source, "--http-bind", the address, "--port", "0".
std::vector<std::string> serve_args(std::string_view source, std::string_view addr);

// Starts the server on a fresh token once its address is free; a failure changes nothing.
Result<void> serve_start(LocalServe& serve, std::string_view source);

// Clears a server that has ended by itself and records why; true when it did.
bool serve_poll(LocalServe& serve);

// "http://" + the address, whether or not a server runs.
std::string serve_endpoint(const LocalServe& serve);

// The holder as the web UI sees it.
LocalServeStatus local_serve_status(const LocalServe& serve);

// One compact JSON object: running, source, endpoint, token, error (absent texts as null).
std::string serialize_local_serve_status(const LocalServeStatus& status);

}  // namespace tarnwick::core
