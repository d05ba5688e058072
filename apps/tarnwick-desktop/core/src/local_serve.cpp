/*
 * Starts, watches and reports a local "tarnwick serve" child process held in a LocalServe record.
 * serve_start checks that the bind address is free, draws a random access token and spawns the
 * child with the token in its environment. Only after that does it store the source and token.
 * serve_poll clears those fields and records a stopped message once the child has ended.
 * local_serve_status and serialize_local_serve_status expose the record as a status object and as
 * compact JSON, token included.
 */
#include "tarnwick/core/local_serve.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <array>

#include "json_write.hpp"
#include "port_check.hpp"
#include "tarnwick/core/proc.hpp"
#include "tarnwick/crypto/random.hpp"

namespace tarnwick::core {

namespace {

// 32 fresh random bytes as 64 lowercase hex digits.
Result<crypto::SecretString> draw_token() {
  auto bytes = crypto::random_32();
  if (!bytes) return std::unexpected(std::move(bytes).error());
  // 65 bytes hold two hex digits for each of the 32 bytes plus the terminating NUL that
  // sodium_bin2hex writes.
  std::array<char, 65> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes->bytes().data(), bytes->bytes().size());
  crypto::SecretString token(std::string_view(hex.data(), 64));
  // The plain buffer is wiped once the token holds its own copy, so the digits remain only in the
  // SecretString.
  crypto::wipe(hex.data(), hex.size());
  return token;
}

Result<void> spawn_server(LocalServe& serve, std::string_view source,
                          const crypto::SecretString& token) {
  // The token reaches the child through the environment variable, not the argument list, so it is
  // also absent from the error context below.
  const std::vector<std::string> args = serve_args(source, serve.addr);
  std::vector<std::pair<std::string, std::string>> env{
      {kServeTokenVariable, std::string(token.view())}};
  auto child = ChildProcess::spawn(serve.program, args, env);
  // The environment copy is wiped right after the spawn, whether the spawn succeeded or not.
  crypto::wipe(env[0].second.data(), env[0].second.size());
  if (!child) {
    return std::unexpected(std::move(child).error().with_context(
        fmt::format("spawn `{} {}`", serve.program, fmt::join(args, " "))));
  }
  // The child is stored only on success, so a failed start leaves the record as it was, last_error
  // included.
  serve.child = std::move(*child);
  return {};
}

}  // namespace

LocalServe local_serve_defaults() {
  // Defaults to a loopback bind on port 8080 with no child running.
  return {.child = std::nullopt,
          .program = "tarnwick",
          .addr = "127.0.0.1:8080",
          .source = std::nullopt,
          .token = std::nullopt,
          .last_error = std::nullopt};
}

std::vector<std::string> serve_args(std::string_view source, std::string_view addr) {
  return {"serve", std::string(source), "--http-bind", std::string(addr), "--port", "0"};
}

Result<void> serve_start(LocalServe& serve, std::string_view source) {
  // Not polled first: a server that ended unseen still counts until serve_poll reports it.
  if (serve.child) return std::unexpected(Error::already_exists(kServeAlreadyRunningText));
  if (auto free = detail::check_port_free(serve.addr); !free) {
    const Error& error = free.error();
    return std::unexpected(error.with_context(
        fmt::format("port {} is already in use ({}) \u2014 stop the other server or process first",
                    serve.addr, detail::io_error_kind_text(error.code()))));
  }
  auto token = draw_token();
  if (!token) return std::unexpected(std::move(token).error());
  if (auto started = spawn_server(serve, source, *token); !started) return started;
  serve.source = std::string(source);
  serve.token = std::move(*token);
  // Clears the message left by an earlier stop.
  serve.last_error.reset();
  return {};
}

bool serve_poll(LocalServe& serve) {
  if (!serve.child) return false;
  // The check does not block. A child that is still running leaves the record unchanged, and the
  // call returns false.
  if (!child_has_ended(*serve.child)) return false;
  serve.child.reset();
  serve.source.reset();
  serve.token.reset();
  // Because the child is reset, each ended child is reported as true only once.
  serve.last_error = kServeStoppedText;
  return true;
}

// Built from addr alone, so the endpoint appears even when no server runs.
std::string serve_endpoint(const LocalServe& serve) { return "http://" + serve.addr; }

LocalServeStatus local_serve_status(const LocalServe& serve) {
  return {.running = serve.child.has_value(),
          .source = serve.source,
          .endpoint = serve_endpoint(serve),
          .token = serve.token,
          .error = serve.last_error};
}

std::string serialize_local_serve_status(const LocalServeStatus& status) {
  const nlohmann::ordered_json json = {
      {"running", status.running},
      {"source", detail::value_or_null(status.source)},
      {"endpoint", status.endpoint},
      {"token", status.token ? nlohmann::ordered_json(status.token->view())
                             : nlohmann::ordered_json(nullptr)},
      {"error", detail::value_or_null(status.error)},
  };
  return detail::dump_compact(json);
}

}  // namespace tarnwick::core
