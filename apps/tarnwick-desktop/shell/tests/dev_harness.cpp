// A window with the real web UI for looking at the shell by hand: answers get_status and
// get_default_ram_gb, builds the tray, and with --check prints what the page's policy and the
// permission set let through.
//
// usage: tarnwick_shell_dev_harness [--check] [--exit-after SECONDS]

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gtk_app.hpp"
#include "tarnwick/desktop/app_context.hpp"

namespace {

using tarnwick::shell::GtkShellApp;

// The status answered to get_status: an offline node with every field empty, zero or null.
constexpr char kOfflineStatus[] =
    R"({"state":"offline","coordinator_url":"","identity_pubkey_hex":"","chip":"","city":null,)"
    R"("free_mem_bytes":0,"job":null,"telemetry":null,"updated_unix_ms":0})";

// Runs `body` as the body of an async JavaScript function in the page and prints its JSON result
// under `label`. The Job carries the label to the callback, which frees it.
void print_script_result(GtkShellApp* app, const char* label, const std::string& body) {
  struct Job {
    std::string label;
  };
  webkit_web_view_call_async_javascript_function(
      app->web_view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* job = static_cast<Job*>(data);
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, nullptr);
        // A failed call gives no value and prints "(no value)".
        gchar* json = value != nullptr ? jsc_value_to_json(value, 0) : nullptr;
        std::printf("%s: %s\n", job->label.c_str(), json != nullptr ? json : "(no value)");
        std::fflush(stdout);
        g_free(json);
        if (value != nullptr) g_object_unref(value);
        delete job;
      },
      new Job{label});
}

// A listening loopback port outside the policy; reports whether anything connected to it.
int listening_port(int& server) {
  // Because the address is zero-filled, binding asks the system for any free loopback port, which
  // getsockname reads back. The socket is non-blocking so that the later accept returns at once.
  server = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(server, 4);
  socklen_t length = sizeof address;
  ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  int exit_after = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--check") check = true;
    // A missing or unreadable seconds value leaves no timed exit, since atoi gives 0.
    if (arg == "--exit-after" && i + 1 < argc) exit_after = std::atoi(argv[++i]);
  }

  tarnwick::shell::ShellHooks hooks;
  // Prints every call, answers only get_status and get_default_ram_gb, and returns false for every
  // other command.
  hooks.invoke = [](tarnwick::shell::Shell&, tarnwick::shell::Invocation& call) {
    std::printf("invoke %s %s\n", call.command.c_str(), call.args.dump().c_str());
    std::fflush(stdout);
    if (call.command == "get_status") {
      call.reply.resolve(kOfflineStatus);
      return true;
    }
    if (call.command == "get_default_ram_gb") {
      call.reply.resolve("8");
      return true;
    }
    return false;
  };
  hooks.setup = [](tarnwick::shell::Shell& shell) {
    // The status item is disabled and only shows text, the empty entry becomes a separator, and
    // Quit asks the app to exit with code 0.
    return shell.build_tray({tarnwick::shell::TrayMenuItem{"status", "○  Offline", false},
                             std::nullopt, tarnwick::shell::TrayMenuItem{"quit", "Quit", true}},
                            [&shell](std::string_view id) {
                              if (id == "quit") shell.exit(0);
                            });
  };
  hooks.exit_requested = [] { std::printf("exit requested\n"); };

  std::optional<tarnwick::shell::AppContext> context;
  tarnwick::desktop::context_thread_body(context, tarnwick::desktop::embedded_ui_assets());
  auto built = tarnwick::shell::build_app(std::move(*context), hooks, {});
  if (!built) {
    std::fprintf(stderr, "error while building the app: %s\n", built.error().text().c_str());
    // 101 matches the exit code used when the setup hook fails.
    return 101;
  }
  // The cast reaches web_view(), which only GtkShellApp has.
  auto* app = dynamic_cast<GtkShellApp*>(built->get());
  int server = -1;
  if (check) {
    const int port = listening_port(server);
    struct Check {
      GtkShellApp* app;
      int port;
    };
    // After four seconds, which gives the page time to load, three probes run. They check whether
    // an injected inline script runs under the policy, whether a fetch to the port outside
    // connect-src is sent, and whether the page may call plugin:window|close.
    g_timeout_add_seconds(
        4,
        [](gpointer data) -> gboolean {
          auto* c = static_cast<Check*>(data);
          print_script_result(c->app, "inline script ran",
                              "const s = document.createElement('script');"
                              "s.textContent = 'window.__inline = true';"
                              "document.head.appendChild(s);"
                              "await new Promise((r) => setTimeout(r, 100));"
                              "return window.__inline === true;");
          print_script_result(c->app, "fetch to a port outside the policy",
                              "try { await fetch('http://127.0.0.1:" + std::to_string(c->port) +
                                  "/'); return 'sent'; } catch (e) { return 'refused: ' + e; }");
          print_script_result(c->app, "plugin:window|close",
                              "try { await window.__TARNWICK_IPC__.invoke('plugin:window|close', "
                              "{}); return 'allowed'; } catch (e) { return e; }");
          // The Check is freed once the single run is done.
          delete c;
          return G_SOURCE_REMOVE;
        },
        new Check{app, port});
  }
  if (exit_after > 0) {
    g_timeout_add_seconds(
        static_cast<guint>(exit_after),
        [](gpointer data) -> gboolean {
          // Exits with code 0 after the given seconds, for runs with no one at the window.
          static_cast<GtkShellApp*>(data)->exit(0);
          return G_SOURCE_REMOVE;
        },
        app);
  }
  const int code = (*built)->run();
  if (server >= 0) {
    // Accept on the non-blocking socket fails at once when no connection is waiting, so this
    // reports whether the page's fetch reached the port.
    const int accepted = ::accept(server, nullptr, nullptr);
    std::printf("connections on the port outside the policy: %s\n",
                accepted >= 0 ? "one or more" : "none");
    ::close(server);
  }
  return code;
}
