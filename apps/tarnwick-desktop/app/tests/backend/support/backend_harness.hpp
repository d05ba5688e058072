#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "recording_shell.hpp"
#include "tarnwick/desktop/app_state.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::desktop::testing {

// What a command answered: the JSON text, or the error text.
struct Answer {
  bool ok = false;
  std::string text;
};

// Runs `body` on the value behind an async mutex from a test thread, and waits for it.
template <class T, class Body>
auto with_locked(boost::asio::thread_pool& pool, AsyncMutex<T>& mutex, Body body) {
  return boost::asio::co_spawn(
             pool,
             [&mutex, body]() -> boost::asio::awaitable<decltype(body(std::declval<T&>()))> {
               auto guard = co_await mutex.lock();
               co_return body(*guard);
             },
             boost::asio::use_future)
      .get();
}

// The backend as the shell sees it, on a temporary home folder, with a recording shell and a
// runtime of its own. The node's status socket and the local server's address are free loopback
// ports, so that tests can run side by side.
class BackendHarness {
 public:
  // `program` is the command-line tool both holders start.
  explicit BackendHarness(const std::string& program);
  ~BackendHarness();

  // Invokes a command through the IPC handler and waits for its answer.
  Answer call(const std::string& command,
              nlohmann::ordered_json args = nlohmann::ordered_json::object());
  // Sends a command and answers whether the handler took it, without waiting for the answer.
  bool dispatch(const std::string& command, nlohmann::ordered_json args,
                std::function<void(Answer)> on_answer);

  // Starts the two status watchers, as the setup hook does.
  void start_watchers();

  home::testing::TempHome home;
  RecordingShell shell;
  // Declared before the state, as in the program: the HTTP client's thread posts its answers
  // here, so the pool must outlive the client.
  boost::asio::thread_pool pool{4};
  std::shared_ptr<AppState> state;
  std::string status_address;  // where the node's status lines are read
  std::string serve_address;   // where the local server binds
};

}  // namespace tarnwick::desktop::testing
