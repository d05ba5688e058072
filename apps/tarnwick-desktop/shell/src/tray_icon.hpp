#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/base/error.hpp"
#include "tarnwick/shell/app_context.hpp"
#include "tarnwick/shell/shell.hpp"

typedef struct _AppIndicator AppIndicator;

namespace tarnwick::shell {

// The tray icon through a StatusNotifierItem (Ayatana AppIndicator). Without a tray host the
// icon simply does not show. Main thread only.
class TrayIcon {
 public:
  using ClickHandler = std::function<void(std::string_view id)>;

  static Result<std::unique_ptr<TrayIcon>> create(const DefaultWindowIcon& icon,
                                                  std::vector<TrayMenuEntry> menu,
                                                  ClickHandler on_click);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // The status item's text and the tooltip.
  void set_status(const std::string& text);

  std::string status_text() const;
  std::string tooltip() const;
  GtkMenu* menu() const { return menu_; }

 private:
  TrayIcon() = default;

  AppIndicator* indicator_ = nullptr;
  GtkMenu* menu_ = nullptr;
  GtkMenuItem* status_item_ = nullptr;
  std::filesystem::path icon_dir_;
  // Each menu item's id and the handler, alive as long as the menu.
  struct ItemBinding {
    TrayIcon* tray;
    std::string id;
  };
  std::vector<std::unique_ptr<ItemBinding>> bindings_;
  ClickHandler on_click_;
};

}  // namespace tarnwick::shell
