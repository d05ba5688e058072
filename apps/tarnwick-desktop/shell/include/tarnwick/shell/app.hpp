#pragma once

#include <memory>

#include "tarnwick/base/error.hpp"
#include "tarnwick/shell/app_context.hpp"
#include "tarnwick/shell/shell.hpp"

namespace tarnwick::shell {

struct ShellOptions {
  // Lets WebKitWebDriver drive the window. Only the test executable turns it on.
  bool automation = false;
};

// The GTK application: window "main", web view, IPC bridge, tray.
class App {
 public:
  virtual ~App() = default;
  // Runs the event loop until the app exits; gives the exit code.
  virtual int run() = 0;
  // Asks the app to exit with `code` as closing its window does. Any thread.
  virtual void exit(int code) = 0;
};

// Builds the app from the configuration (the window is created when run() starts the loop).
// Fails when the window system or the web view cannot be set up.
Result<std::unique_ptr<App>> build_app(AppContext context, ShellHooks hooks, ShellOptions options);

}  // namespace tarnwick::shell
