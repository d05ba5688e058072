/*
 * Builds a backend on its own app state and thread pool and feeds it commands through the IPC
 * handler. The constructor gives the node's status socket and the local server free loopback
 * ports. call wraps dispatch with a promise and a time limit, and start_watchers runs the app
 * setup on the harness's shell and pool.
 */
#include "backend_harness.hpp"

#include <future>

#include "support/standin_process.hpp"
#include "tarnwick/desktop/app_state_setup.hpp"
#include "tarnwick/desktop/commands.hpp"
#include "tarnwick/desktop/setup.hpp"

namespace tarnwick::desktop::testing {

BackendHarness::BackendHarness(const std::string& program)
    : state(std::make_shared<AppState>(build_app_state(std::nullopt, program))) {
  using standin::testing::free_loopback_port;
  using standin::testing::loopback_address;
  // The node holder gets its address here, before any watcher starts; tests may overwrite it
  // later.
  status_address = loopback_address(free_loopback_port());
  with_locked(pool, *state->supervisor, [&](core::NodeSupervisor& node) {
    node.status_socket = status_address;
    return 0;
  });
  serve_address = loopback_address(free_loopback_port());
  with_locked(pool, *state->local_serve, [&](core::LocalServe& serve) {
    serve.addr = serve_address;
    return 0;
  });
}

BackendHarness::~BackendHarness() {
  // Tasks still running (the watchers) must stop before the shell they use goes away.
  pool.stop();
  // join waits for the pool's threads to finish. Only then are the members destroyed, in reverse
  // order of declaration: state first, then pool, then shell.
  pool.join();
}

bool BackendHarness::dispatch(const std::string& command, nlohmann::ordered_json args,
                              std::function<void(Answer)> on_answer) {
  shell::Invocation invocation{
      .command = command,
      .args = std::move(args),
      .reply = shell::Reply([on_answer = std::move(on_answer)](bool ok, std::string text) {
        on_answer({ok, std::move(text)});
      })};
  return invoke_handler(shell, state, pool.get_executor(), invocation);
}

Answer BackendHarness::call(const std::string& command, nlohmann::ordered_json args) {
  // The promise lives in a shared_ptr that the reply callback also holds, so an answer arriving
  // after the 60-second limit still has a live promise to fill.
  auto answer = std::make_shared<std::promise<Answer>>();
  auto future = answer->get_future();
  if (!dispatch(command, std::move(args), [answer](Answer given) { answer->set_value(given); })) {
    return {false, "not handled"};
  }
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    return {false, "no answer in time"};
  }
  return future.get();
}

void BackendHarness::start_watchers() {
  auto started = setup_app(shell, pool.get_executor(), state->supervisor, state->last_status);
  // A failed setup becomes an exception, so the test stops at once.
  if (!started) throw std::runtime_error(started.error().text());
}

}  // namespace tarnwick::desktop::testing
