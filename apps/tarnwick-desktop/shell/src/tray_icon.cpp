/*
 * Builds and runs the tray icon. create() turns the menu entries into a GTK menu whose items
 * report their id to one click handler, writes the window icon as a PNG into a fresh temporary
 * folder, and hands both to an app indicator. set_status later relabels the status item and the
 * indicator title. The destructor hides the indicator, destroys the menu and removes the folder.
 */
#include "tray_icon.hpp"

#include <libayatana-appindicator/app-indicator.h>

#include <system_error>

namespace tarnwick::shell {

namespace {

constexpr char kIconName[] = "tray-main";
constexpr char kInitialTooltip[] = "Tarnwick";

// The indicator takes its icon from a file: the window icon is written to a private folder.
std::filesystem::path write_icon(const DefaultWindowIcon& icon) {
  // The pixel data must be exactly width × height × 4 bytes (RGBA, 8 bits each), so a 32×32 icon
  // needs 4096 bytes; any other size gives no icon folder.
  if (icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) return {};
  gchar* dir = g_dir_make_tmp("tarnwick-tray-XXXXXX", nullptr);
  if (dir == nullptr) return {};
  std::filesystem::path folder = dir;
  g_free(dir);
  // The pixbuf borrows the icon's bytes without copying and is unreferenced right after saving, so
  // the bytes only need to live until then.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                               icon.height, icon.width * 4, nullptr, nullptr);
  const auto file = folder / (std::string(kIconName) + ".png");
  const gboolean saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return {};
  }
  return folder;
}

}  // namespace

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(const DefaultWindowIcon& icon,
                                                   std::vector<TrayMenuEntry> menu,
                                                   ClickHandler on_click) {
  std::unique_ptr<TrayIcon> tray(new TrayIcon());
  tray->on_click_ = std::move(on_click);
  tray->menu_ = GTK_MENU(gtk_menu_new());
  // Sinking the floating reference makes the tray own the menu; the destructor drops that
  // reference after destroying the widget.
  g_object_ref_sink(tray->menu_);
  for (const TrayMenuEntry& entry : menu) {
    // An empty entry stands for a separator.
    if (!entry) {
      gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* item = gtk_menu_item_new_with_label(entry->text.c_str());
    gtk_widget_set_sensitive(item, entry->enabled);
    // Each binding lives on the heap so that its address, passed to the signal, stays fixed as the
    // vector grows.
    auto& binding =
        tray->bindings_.emplace_back(std::make_unique<ItemBinding>(tray.get(), entry->id));
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                       auto* bound = static_cast<ItemBinding*>(data);
                       if (bound->tray->on_click_) bound->tray->on_click_(bound->id);
                     }),
                     binding.get());
    // Only the first item with id "status" becomes the status item that set_status relabels.
    if (entry->id == "status" && tray->status_item_ == nullptr) {
      tray->status_item_ = GTK_MENU_ITEM(item);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), item);
  }
  gtk_widget_show_all(GTK_WIDGET(tray->menu_));

  tray->icon_dir_ = write_icon(icon);
  // Without an icon file the indicator is built with no icon: the tray still works.
  const std::string icon_name = tray->icon_dir_.empty() ? "" : kIconName;
  tray->indicator_ = app_indicator_new_with_path("tarnwick-desktop", icon_name.c_str(),
                                                 APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                 tray->icon_dir_.c_str());
  // On this early return the unique_ptr's destructor still releases the menu and removes the icon
  // folder.
  if (tray->indicator_ == nullptr) {
    return std::unexpected(Error::invalid_input("cannot create the tray icon"));
  }
  app_indicator_set_title(tray->indicator_, kInitialTooltip);
  app_indicator_set_menu(tray->indicator_, tray->menu_);
  app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

TrayIcon::~TrayIcon() {
  if (indicator_ != nullptr) {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
  }
  if (menu_ != nullptr) {
    gtk_widget_destroy(GTK_WIDGET(menu_));
    g_object_unref(menu_);
  }
  if (!icon_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(icon_dir_, ignored);
  }
}

void TrayIcon::set_status(const std::string& text) {
  // Status lines repeat the same text many times a second; an unchanged text costs nothing.
  if (text == status_text() && text == tooltip()) return;
  if (status_item_ != nullptr) gtk_menu_item_set_label(status_item_, text.c_str());
  // The indicator's title is what tray hosts show as the icon's tooltip.
  app_indicator_set_title(indicator_, text.c_str());
}

std::string TrayIcon::status_text() const {
  return status_item_ != nullptr ? gtk_menu_item_get_label(status_item_) : "";
}

std::string TrayIcon::tooltip() const {
  const gchar* title = app_indicator_get_title(indicator_);
  return title != nullptr ? title : "";
}

}  // namespace tarnwick::shell
