// The floor any WebKitGTK app stands on: one window showing the app's built web UI from the same
// custom scheme under the same content security policy, with default WebKit settings and no
// backend. Prints "load-finished <unix ms>" when the page has loaded and then
// "first-contentful-paint <unix ms>" as the page's own paint timing reports it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <optional>

#include "asset_scheme.hpp"
#include "tarnwick/desktop/app_context.hpp"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 720;

// Resolves to the epoch time of the first contentful paint, once there is one.
constexpr char kFirstPaintScript[] = R"js(
return await new Promise((resolve) => {
  new PerformanceObserver((list, observer) => {
    for (const entry of list.getEntries()) {
      if (entry.name === "first-contentful-paint") {
        observer.disconnect();
        resolve(performance.timeOrigin + entry.startTime);
      }
    }
  }).observe({ type: "paint", buffered: true });
});)js";

double unix_ms_now() { return static_cast<double>(g_get_real_time()) / 1000.0; }

void on_first_paint(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    std::fprintf(stderr, "first-contentful-paint unavailable: %s\n", error->message);
    g_error_free(error);
    return;
  }
  std::printf("first-contentful-paint %.3f\n", jsc_value_to_double(value));
  std::fflush(stdout);
  g_object_unref(value);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::printf("load-finished %.3f\n", unix_ms_now());
  std::fflush(stdout);
  webkit_web_view_call_async_javascript_function(view, kFirstPaintScript, -1, nullptr, nullptr,
                                                 nullptr, nullptr, on_first_paint, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);

  std::optional<tarnwick::shell::AppContext> context;
  tarnwick::desktop::build_app_context(context, tarnwick::desktop::embedded_ui_assets());

  WebKitWebContext* web_context = webkit_web_context_get_default();
  tarnwick::shell::register_asset_scheme(web_context, *context);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare-webview");
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new_with_context(web_context);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), tarnwick::shell::app_url("index.html").c_str());
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}
