#include "tarnwick/desktop/app_main.hpp"

#include <pthread.h>

#include <algorithm>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>
#include <thread>

#include "tarnwick/desktop/app_context.hpp"
#include "tarnwick/desktop/app_state_setup.hpp"
#include "tarnwick/desktop/commands.hpp"
#include "tarnwick/desktop/exit_signals.hpp"
#include "tarnwick/desktop/http_client.hpp"
#include "tarnwick/desktop/logger.hpp"
#include "tarnwick/desktop/setup.hpp"
#include "tarnwick/desktop/shutdown.hpp"
#include "tarnwick/home/environment.hpp"

namespace tarnwick::desktop {

namespace {

constexpr int kFatalExitCode = 101;
// Building the configuration recurses deeply; the main thread's stack is not relied on for it.
constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

[[noreturn]] void fatal(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  std::_Exit(kFatalExitCode);
}

[[noreturn]] void fatal(std::string_view text, const Error& error) {
  fatal(std::string(text) + ": " + error.text());
}

struct ContextBuild {
  std::optional<shell::AppContext> context;
  bool failed = false;
};

void* build_context_on_thread(void* argument) {
  auto& build = *static_cast<ContextBuild*>(argument);
  try {
    context_thread_body(build.context, embedded_ui_assets());
  } catch (...) {
    build.failed = true;
  }
  return nullptr;
}

// The application configuration, built on a thread with an 8 MiB stack.
shell::AppContext build_context() {
  ContextBuild build;
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 ||
      pthread_attr_setstacksize(&attributes, kContextThreadStack) != 0 ||
      pthread_create(&thread, &attributes, build_context_on_thread, &build) != 0) {
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  if (build.failed || !build.context) {
    std::fputs("building the application context failed\n", stderr);
    std::fflush(stderr);
    std::_Exit(kFatalExitCode);
  }
  return std::move(*build.context);
}

unsigned worker_count() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

int run(const shell::ShellOptions& options) {
  // Commands and watchers run here; it outlives the app and the state, so that its shutdown
  // ends every task after the event loop has ended.
  boost::asio::thread_pool runtime(worker_count());
  const auto executor = runtime.get_executor();
  // The two status watchers wake every half second and every second while nothing happens. On a
  // thread of their own each wake-up runs where it woke; in the pool, every step of a retry would
  // be handed to another worker, several thread switches per wake-up of an idle app.
  boost::asio::thread_pool watcher_thread(1);

  auto state = std::make_shared<AppState>(
      build_app_state(program_dir(), home::environment_text("TARNWICK_BIN")));
  auto client = HttpClient::create(
      {.connect_timeout = std::chrono::seconds(5), .total_timeout = std::chrono::seconds(20)});
  if (!client) fatal("failed to build the shared HTTP client", client.error());
  state->client = std::move(*client);

  shell::ShellHooks hooks{
      .invoke =
          [state, executor](shell::Shell& shell, shell::Invocation& invocation) {
            return invoke_handler(shell, state, executor, invocation);
          },
      .setup = [node = state->supervisor, cell = state->last_status,
                watchers = watcher_thread.get_executor()](
                   shell::Shell& shell) { return setup_app(shell, watchers, node, cell); },
      .exit_requested = [node = state->supervisor, serve = state->local_serve, exit = state->exit,
                         executor] { handle_exit_request(executor, node, serve, exit); },
  };

  shell::AppContext context = build_context();
  auto app = shell::build_app(std::move(context), std::move(hooks), options);
  if (!app) fatal("error while building the Tarnwick desktop app", app.error());
  watch_exit_signals(
      watcher_thread.get_executor(), [&app = **app] { app.exit(0); }, state->exit);
  const int exit_code = (*app)->run();
  // No task may touch the shell once the app is gone: stop the runtime while the app exists.
  watcher_thread.stop();
  runtime.stop();
  watcher_thread.join();
  runtime.join();
  return exit_code;
}

int app_main(const shell::ShellOptions& options) {
  catch_exit_signals();
  if (auto installed = install_logger(); !installed) fatal(installed.error().text());
  return run(options);
}

}  // namespace tarnwick::desktop
