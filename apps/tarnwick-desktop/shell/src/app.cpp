/*
 * Creates the GTK application; an error comes back instead when no display can be opened or the
 * configuration lists no window.
 */
#include "tarnwick/shell/app.hpp"

#include "gtk_app.hpp"

namespace tarnwick::shell {

Result<std::unique_ptr<App>> build_app(AppContext context, ShellHooks hooks, ShellOptions options) {
  // With null arguments GTK starts without reading command-line options.
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(Error::invalid_input("cannot open the display"));
  }
  if (context.config.windows.empty()) {
    return std::unexpected(Error::invalid_input("the configuration names no window"));
  }
  return std::make_unique<GtkShellApp>(std::move(context), std::move(hooks), options);
}

}  // namespace tarnwick::shell
