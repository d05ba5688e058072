#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarnwick/base/error.hpp"

namespace tarnwick::shell {

// The answer channel of one IPC invocation. Exactly one answer reaches the page: the first call of
// resolve or reject wins, later ones are ignored, and a reply dropped unanswered rejects with a
// generic text so that no promise in the page is left pending. Usable from any thread; the answer
// is carried to the main thread.
class Reply {
 public:
  // What the shell supplies: delivers an answer (JSON text, or an error text) to the page.
  using Sink = std::move_only_function<void(bool ok, std::string text)>;

  explicit Reply(Sink sink);
  Reply(Reply&& other) noexcept;
  Reply& operator=(Reply&&) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  // `json` is the answer as JSON text (for example "null").
  void resolve(std::string json);
  // `text` is the error text the page's promise is rejected with.
  void reject(std::string text);

 private:
  Sink sink_;
};

// Why a command with argument keys refuses the arguments, when the page sent no JSON object.
inline constexpr std::string_view kArgumentsNotAnObject = "the arguments are not a JSON object";

// One call of the page that is not a command of the shell's own plug-ins.
struct Invocation {
  std::string command;
  // The arguments as the page sent them, members in the page's order: usually an object, but any
  // JSON value; commands without keys ignore it, the others refuse a non-object.
  nlohmann::ordered_json args;
  Reply reply;
};

// One entry of the tray menu; an entry without a value is a separator.
struct TrayMenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
};
using TrayMenuEntry = std::optional<TrayMenuItem>;

// The window shell as the backend sees it. The shell lives until the process ends.
class Shell {
 public:
  virtual ~Shell() = default;

  // An app-wide event to every listener of every page, with JSON text as payload. Any thread; a
  // failure (no page, no listener) is dropped.
  virtual void emit(std::string_view event, std::string payload_json) = 0;

  // An event that carries the newest state of something: while an earlier payload of the same
  // event has not reached the page yet, this one replaces it, so a producer faster than the page
  // builds no backlog. Any thread.
  virtual void emit_state(std::string_view event, std::string payload_json) {
    emit(event, std::move(payload_json));
  }

  // Builds the tray icon "main" with the default window icon, the tooltip "Tarnwick" and this
  // menu, opened by a left or a right click; a click on an item calls `on_click` with its id on
  // the main thread. Main thread, once.
  virtual Result<void> build_tray(std::vector<TrayMenuEntry> menu,
                                  std::function<void(std::string_view id)> on_click) = 0;

  // The text of the tray's first menu item (id "status") and the tray's tooltip. Any thread; does
  // nothing before the tray exists.
  virtual void set_tray_status(std::string text) = 0;

  // Shows the window "main" and gives it the input focus. Main thread.
  virtual void show_main_window() = 0;

  // Asks the app to exit with `code`; the exit request (and its shutdown) follows once the caller
  // has returned to the event loop. Main thread.
  virtual void exit(int code) = 0;
};

// What the program hands the shell when it builds the app.
struct ShellHooks {
  // The program's own commands. Called on the main thread for every call that is not a "plugin:"
  // command; answers false when the name is not one of them (the shell then rejects the call
  // with "Command <name> not found"); when it answers true it has taken over the reply.
  std::function<bool(Shell&, Invocation&)> invoke;
  // Called once on the main thread when the window "main" exists. A failure ends the program with
  // "Failed to setup app: " followed by the error's text.
  std::function<Result<void>(Shell&)> setup;
  // Called on the main thread when the app is about to exit (window closed, or exit()); the shell
  // waits for it to return before it ends the event loop. It must need nothing from the main
  // thread while it runs.
  std::function<void()> exit_requested;
};

}  // namespace tarnwick::shell
