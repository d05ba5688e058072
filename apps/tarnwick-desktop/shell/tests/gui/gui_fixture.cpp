/*
 * Provides the helpers that GUI tests use to drive a real shell. pump_until turns the GLib main
 * loop until a condition holds or 90 seconds pass. ShellGuiTest builds the app from the program's
 * own context and embedded UI assets, starts it and waits until the page's bridge object exists.
 * run_js runs a script in the web view and pumps the loop until WebKit's callback has stored the
 * JSON result. TearDown joins the test's worker threads before the app is destroyed, then lets
 * pending main-loop work finish.
 */
#include "gui_fixture.hpp"

#include <chrono>

#include "tarnwick/desktop/app_context.hpp"

namespace tarnwick::shell::testing {

// The condition is checked before any iteration, so a condition that already holds returns at once
// without touching the loop.
bool pump_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  // A ticking source keeps the blocking iteration from sleeping past the deadline.
  const guint tick = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool reached = done();
  while (!reached && std::chrono::steady_clock::now() < deadline) {
    // A blocking iteration returns after any event; with the 20 ms tick it returns at least that
    // often, so the deadline is checked even when nothing else happens.
    g_main_context_iteration(nullptr, TRUE);
    reached = done();
  }
  // The tick is removed on both outcomes so it does not keep waking the loop after the call.
  g_source_remove(tick);
  return reached;
}

void ShellGuiTest::build() {
  std::optional<AppContext> context;
  // The next line dereferences `context`, so it relies on build_app_context having filled it.
  desktop::build_app_context(context, desktop::embedded_ui_assets());
  auto built = build_app(std::move(*context), hooks, ShellOptions{});
  // When building fails, the error's text becomes part of the failure message.
  ASSERT_TRUE(built.has_value()) << built.error().text();
  app_holder = std::move(*built);
  // The GTK-specific pointer is what the tests use to reach web_view(), window(), tray() and emit.
  app = dynamic_cast<GtkShellApp*>(app_holder.get());
  ASSERT_NE(app, nullptr);
}

void ShellGuiTest::start_app() {
  // A failed ASSERT inside build() returns only from build(), so this wrapper is needed to stop
  // start_app as well.
  ASSERT_NO_FATAL_FAILURE(build());
  ASSERT_TRUE(app->start());
  wait_for_page();
}

void ShellGuiTest::wait_for_page() {
  // The loading flag clearing is not enough on its own; the bridge object must also be present
  // before a test may call it.
  ASSERT_TRUE(pump_until([&] { return !webkit_web_view_is_loading(app->web_view()); }));
  ASSERT_EQ(run_js("return typeof window.__TARNWICK_IPC__;"), "object");
}

void ShellGuiTest::TearDown() {
  // Worker threads may still hold replies or call into the app, so they are joined before
  // app_holder is reset.
  for (std::thread& thread : threads) thread.join();
  app_holder.reset();
  // Let the web view's own clean-up run before the next test builds another one.
  for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

// `body` is run as the body of an async function, so it can use await and must return its result;
// a null `world` means the page's own script world.
nlohmann::json ShellGuiTest::run_js(const std::string& body, const char* world) {
  struct Outcome {
    bool done = false;
    std::string json;
    std::string error;
  };
  // On the heap: should the deadline pass, the late callback still finds it (it is then leaked).
  auto* pending = new Outcome;
  webkit_web_view_call_async_javascript_function(
      app->web_view(), body.c_str(), -1, nullptr, world, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        // The finish call gives either a JSCValue or an error; the two branches below handle each
        // case.
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error);
        if (value == nullptr) {
          // When there is no value and no GError, the text "no value" is recorded so the caller
          // still sees an error.
          out->error = error != nullptr ? error->message : "no value";
          g_clear_error(&error);
        } else {
          gchar* json = jsc_value_to_json(value, 0);
          // A value that has no JSON form is recorded as the text "null", so it parses to JSON
          // null below.
          out->json = json != nullptr ? json : "null";
          g_free(json);
          g_object_unref(value);
        }
        out->done = true;
      },
      pending);
  // On timeout, the failure is recorded and JSON null is returned; the callback may still write to
  // `pending` later.
  if (!pump_until([&] { return pending->done; })) {
    ADD_FAILURE() << "the script did not finish: " << body;
    return nullptr;
  }
  // The outcome is moved out before `pending` is deleted, because it is used after that.
  const Outcome outcome = std::move(*pending);
  delete pending;
  // A script error fails the test and also makes run_js return JSON null.
  EXPECT_EQ(outcome.error, "");
  if (!outcome.error.empty()) return nullptr;
  return nlohmann::json::parse(outcome.json);
}

}  // namespace tarnwick::shell::testing
