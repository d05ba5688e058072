/*
 * Answers the page's built-in window commands for the one window this shell has.
 * run_window_command first checks an optional label argument against "main", then tries the
 * read-only queries, then the actions. Each helper gives nullopt for a command it does not know,
 * so nullopt from run_window_command means the command belongs to neither set. Queries report
 * sizes and positions multiplied by the widget's scale factor.
 */
#include <algorithm>
#include <cmath>

#include "builtin_commands.hpp"

namespace tarnwick::shell {

namespace {

constexpr std::string_view kMainLabel = "main";

// False when the window has no GdkWindow yet, as before it is realized.
bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk != nullptr && (gdk_window_get_state(gdk) & state) != 0;
}

// Sizes and positions are reported in physical pixels.
nlohmann::json physical_size(GtkWindow* window, int width, int height) {
  // The scale factor is a whole number, so at scale 2 a 400×300 logical size reports as 800×600.
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  return {{"width", width * scale}, {"height", height * scale}};
}

nlohmann::json physical_position(GtkWindow* window, int x, int y) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  return {{"x", x * scale}, {"y", y * scale}};
}

GdkRectangle frame_extents(GtkWindow* window) {
  // Zero-filled, so an unrealized window reports a size and position of 0.
  GdkRectangle frame{};
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
    gdk_window_get_frame_extents(gdk, &frame);
  }
  return frame;
}

std::optional<nlohmann::json> window_query(GtkWindow* window, std::string_view command) {
  GtkWidget* widget = GTK_WIDGET(window);
  if (command == "title") {
    const gchar* title = gtk_window_get_title(window);
    return nlohmann::json(title != nullptr ? title : "");
  }
  if (command == "is_visible") return nlohmann::json(gtk_widget_get_visible(widget) != 0);
  if (command == "is_focused") return nlohmann::json(gtk_window_is_active(window) != 0);
  if (command == "is_maximized") return nlohmann::json(gtk_window_is_maximized(window) != 0);
  if (command == "is_minimized")
    return nlohmann::json(has_state(window, GDK_WINDOW_STATE_ICONIFIED));
  if (command == "is_fullscreen") {
    return nlohmann::json(has_state(window, GDK_WINDOW_STATE_FULLSCREEN));
  }
  // Maximizing follows resizability here, and minimizing is always reported as possible.
  if (command == "is_resizable" || command == "is_maximizable") {
    return nlohmann::json(gtk_window_get_resizable(window) != 0);
  }
  if (command == "is_minimizable") return nlohmann::json(true);
  if (command == "is_closable") return nlohmann::json(gtk_window_get_deletable(window) != 0);
  if (command == "is_decorated") return nlohmann::json(gtk_window_get_decorated(window) != 0);
  if (command == "is_enabled") return nlohmann::json(gtk_widget_get_sensitive(widget) != 0);
  if (command == "is_always_on_top")
    return nlohmann::json(has_state(window, GDK_WINDOW_STATE_ABOVE));
  if (command == "scale_factor") {
    return nlohmann::json(static_cast<double>(gtk_widget_get_scale_factor(widget)));
  }
  if (command == "inner_size") {
    // The inner size is the window's child (the web view) when there is one, else the window
    // itself.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    GtkAllocation area{};
    gtk_widget_get_allocation(child != nullptr ? child : widget, &area);
    return physical_size(window, area.width, area.height);
  }
  if (command == "outer_size") {
    const GdkRectangle frame = frame_extents(window);
    return physical_size(window, frame.width, frame.height);
  }
  if (command == "inner_position") {
    int x = 0, y = 0;
    // Origin of the window's own surface in root coordinates, left at 0,0 when unrealized.
    if (GdkWindow* gdk = gtk_widget_get_window(widget)) gdk_window_get_origin(gdk, &x, &y);
    return physical_position(window, x, y);
  }
  if (command == "outer_position") {
    const GdkRectangle frame = frame_extents(window);
    return physical_position(window, frame.x, frame.y);
  }
  if (command == "get_all_windows") return nlohmann::json::array({kMainLabel});
  return std::nullopt;
}

std::optional<nlohmann::json> window_action(GtkWindow* window, std::string_view command) {
  if (command == "show") {
    gtk_widget_show(GTK_WIDGET(window));
  } else if (command == "hide") {
    gtk_widget_hide(GTK_WIDGET(window));
  } else if (command == "set_focus") {
    gtk_window_present(window);
  } else if (command == "internal_toggle_maximize") {
    // A window that cannot be resized is left as it is, but the call still succeeds with null.
    if (!gtk_window_get_resizable(window)) return nlohmann::json(nullptr);
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
  } else {
    return std::nullopt;
  }
  return nlohmann::json(nullptr);
}

}  // namespace

std::optional<Result<nlohmann::json>> run_window_command(GtkWindow* window,
                                                         std::string_view command,
                                                         const nlohmann::ordered_json& args) {
  // The page may name the window; this shell has only "main".
  const ArgumentReader reader(command, args);
  // An absent label is taken to mean the main window. A label that is not a string is an argument
  // error, and any other string is not found.
  if (const nlohmann::ordered_json* label = reader.optional("label")) {
    if (!label->is_string()) return std::unexpected(reader.invalid("label", "expected a string"));
    if (*label != kMainLabel) {
      return std::unexpected(Error::invalid_input("window not found"));
    }
  }
  // Checked after the label, so a bad label is reported even when there is no window.
  if (window == nullptr) return std::unexpected(Error::invalid_input("window not found"));
  if (auto answer = window_query(window, command)) return *std::move(answer);
  if (auto answer = window_action(window, command)) return *std::move(answer);
  return std::nullopt;
}

}  // namespace tarnwick::shell
