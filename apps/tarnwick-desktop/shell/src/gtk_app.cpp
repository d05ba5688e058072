#include "gtk_app.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

#include "asset_scheme.hpp"
#include "bridge_scripts.hpp"
#include "main_thread.hpp"
#include "permission_check.hpp"

namespace tarnwick::shell {

namespace {

constexpr char kAutomationName[] = "tarnwick-desktop";
constexpr char kUnexpectedFailure[] = "the command failed unexpectedly";
// State deliveries the page may have queued: two let the next one travel while the page runs the
// last, and still no backlog can build up behind a busy page.
constexpr int kMaxStateDeliveriesInFlight = 2;

std::string not_allowed(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

void add_script(WebKitUserContentManager* manager, std::string_view source, const char* world) {
  const std::string text(source);
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

PageReply::PageReply(WebKitScriptMessageReply* reply, JSCContext* js)
    : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}

PageReply::PageReply(PageReply&& other) noexcept
    : reply_(std::exchange(other.reply_, nullptr)), js_(std::exchange(other.js_, nullptr)) {}

PageReply::~PageReply() {
  if (reply_ != nullptr) webkit_script_message_reply_unref(reply_);
  if (js_ != nullptr) g_object_unref(js_);
}

void PageReply::answer(const std::string& envelope) {
  JSCValue* value = jsc_value_new_string(js_, envelope.c_str());
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
}

GtkShellApp::GtkShellApp(AppContext context, ShellHooks hooks, ShellOptions options)
    : context_(std::move(context)),
      hooks_(std::move(hooks)),
      options_(options),
      window_settings_(&context_.config.windows.front()) {
  // Nothing of the app is kept on disk, and one view means one web process.
  web_context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(web_context_, context_);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  settings_ = webkit_settings_new();
  // Software rendering halves the web process's memory; the UI needs no GPU.
  webkit_settings_set_hardware_acceleration_policy(settings_,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings_, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings_, FALSE);

  content_manager_ = webkit_user_content_manager_new();
  add_script(content_manager_, kPageIpcScript, nullptr);
  add_script(content_manager_, kLinkScript, nullptr);
  const std::string world(kIpcWorld);
  add_script(content_manager_, kRelayScript, world.c_str());
  const std::string handler(kIpcHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content_manager_, handler.c_str(), world.c_str());
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(content_manager_, signal.c_str(), G_CALLBACK(on_script_message), this);
}

GtkShellApp::~GtkShellApp() {
  alive_.reset();
  tray_.reset();
  g_signal_handlers_disconnect_by_data(content_manager_, this);
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
  g_signal_handlers_disconnect_by_data(web_context_, this);
  g_object_unref(content_manager_);
  g_object_unref(settings_);
  g_object_unref(web_context_);
}

void GtkShellApp::create_web_view() {
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                       "settings", settings_, "user-content-manager",
                                       content_manager_, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  // The page asks to be closed (WebDriver closing its window or ending its session).
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  // window.open and target="_blank" would ask for a new view: the app has one window only.
  g_signal_connect(
      view_, "create",
      G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*) -> GtkWidget* { return nullptr; }),
      nullptr);
}

void GtkShellApp::create_window() {
  const MainWindowSettings& settings = *window_settings_;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_default_size(window_, static_cast<int>(std::lround(settings.width)),
                              static_cast<int>(std::lround(settings.height)));
  if (settings.min_width || settings.min_height) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(std::lround(settings.min_width.value_or(0)));
    hints.min_height = static_cast<int>(std::lround(settings.min_height.value_or(0)));
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  const DefaultWindowIcon& icon = context_.default_window_icon;
  if (icon.width > 0 &&
      icon.rgba.size() == static_cast<std::size_t>(icon.width) * icon.height * 4) {
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                 icon.height, icon.width * 4, nullptr, nullptr);
    gtk_window_set_icon(window_, pixbuf);
    g_object_unref(pixbuf);
  }
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
}

bool GtkShellApp::start() {
  create_web_view();
  create_window();
  webkit_web_view_load_uri(view_, app_url(window_settings_->url).c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  if (hooks_.setup) {
    auto result = hooks_.setup(*this);
    if (!result) {
      std::fprintf(stderr, "Failed to setup app: %s\n", result.error().text().c_str());
      exit_code_ = 101;
      return false;
    }
  }
  return true;
}

int GtkShellApp::run() {
  if (!start()) return exit_code_;
  if (!exiting_) {
    loop_running_ = true;
    gtk_main();
    loop_running_ = false;
  }
  return exit_code_;
}

void GtkShellApp::request_exit(int code) {
  if (exiting_) return;
  exiting_ = true;
  exit_code_ = code;
  // The shutdown below blocks this thread for up to the children's graces, and a window that is
  // never redrawn looks hung: it leaves the screen first, and the display has seen that before
  // the thread blocks.
  if (window_ != nullptr) {
    gtk_widget_hide(GTK_WIDGET(window_));
    gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window_)));
  }
  // Blocks until the program's shutdown has ended; it needs nothing from this thread.
  if (hooks_.exit_requested) hooks_.exit_requested();
  if (loop_running_) gtk_main_quit();
}

void GtkShellApp::emit(std::string_view event, std::string payload_json) {
  post_to_main_thread([alive = std::weak_ptr<bool>(alive_), self = this, event = std::string(event),
                       payload = std::move(payload_json)] {
    // The payload goes to the page as written, members in their order; only invalid JSON is
    // dropped, since it would break the delivery's own JSON.
    if (alive.expired() || !nlohmann::json::accept(payload)) return;
    self->deliver_event(event, EventTarget{}, payload);
  });
}

void GtkShellApp::emit_state(std::string_view event, std::string payload_json) {
  {
    std::lock_guard lock(states_mutex_);
    pending_states_.insert_or_assign(std::string(event), std::move(payload_json));
    if (std::exchange(states_flush_pending_, true)) return;
  }
  post_to_main_thread([alive = std::weak_ptr<bool>(alive_), self = this] {
    if (!alive.expired()) self->flush_states();
  });
}

namespace {

// What a state delivery's completion needs to find its app again.
struct StateDelivery {
  std::weak_ptr<bool> alive;
  GtkShellApp* app;
  std::uint64_t page_generation;
};

}  // namespace

void GtkShellApp::flush_states() {
  // With the page this far behind, the next delivery to end flushes again.
  if (states_in_flight_ >= kMaxStateDeliveriesInFlight) return;
  std::map<std::string, std::string, std::less<>> taken;
  {
    std::lock_guard lock(states_mutex_);
    taken.swap(pending_states_);
    states_flush_pending_ = false;
  }
  for (const auto& [event, payload] : taken) {
    if (!nlohmann::json::accept(payload)) continue;
    auto* delivery = new StateDelivery{alive_, this, page_generation_};
    if (run_deliveries(event, EventTarget{}, payload, on_state_delivered, delivery)) {
      ++states_in_flight_;
    } else {
      delete delivery;
    }
  }
}

void GtkShellApp::on_state_delivered(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<StateDelivery> delivery(static_cast<StateDelivery*>(data));
  GError* error = nullptr;
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  if (error != nullptr) g_error_free(error);
  // A delivery to a page that has been replaced was already written off.
  if (delivery->alive.expired()) return;
  GtkShellApp& app = *delivery->app;
  if (delivery->page_generation != app.page_generation_) return;
  --app.states_in_flight_;
  app.flush_states();
}

void GtkShellApp::deliver_event(std::string_view event, const EventTarget& target,
                                std::string_view payload_json) {
  run_deliveries(event, target, payload_json, nullptr, nullptr);
}

bool GtkShellApp::run_deliveries(std::string_view event, const EventTarget& target,
                                 std::string_view payload_json, GAsyncReadyCallback done,
                                 gpointer done_data) {
  if (view_ == nullptr) return false;
  std::string script;
  for (const EventBus::Delivery& delivery : events_.deliveries(event, target)) {
    const std::string message =
        event_delivery(delivery.handler, event, delivery.event_id, payload_json);
    // The delivery travels as a JSON text inside a string literal: nothing in it can run.
    script += "window.__tarnwickDeliver(" + to_json_text(nlohmann::json(message)) + ");";
  }
  if (script.empty()) return false;
  const std::string world(kIpcWorld);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      world.c_str(), nullptr, nullptr, done, done_data);
  return true;
}

Result<void> GtkShellApp::build_tray(std::vector<TrayMenuEntry> menu,
                                     std::function<void(std::string_view id)> on_click) {
  if (tray_) return std::unexpected(Error::already_exists("the tray icon exists already"));
  auto tray = TrayIcon::create(context_.default_window_icon, std::move(menu), std::move(on_click));
  if (!tray) return std::unexpected(tray.error());
  tray_ = std::move(*tray);
  return {};
}

void GtkShellApp::set_tray_status(std::string text) {
  {
    // Only the newest text matters: one update at a time is posted, and it shows the newest.
    std::lock_guard lock(tray_status_mutex_);
    if (std::exchange(pending_tray_status_, std::move(text)).has_value()) return;
  }
  post_to_main_thread([alive = std::weak_ptr<bool>(alive_), self = this] {
    if (alive.expired()) return;
    std::optional<std::string> newest;
    {
      std::lock_guard lock(self->tray_status_mutex_);
      newest.swap(self->pending_tray_status_);
    }
    if (self->tray_ && newest) self->tray_->set_status(*newest);
  });
}

void GtkShellApp::show_main_window() {
  if (window_ == nullptr) return;
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void GtkShellApp::exit(int code) {
  post_to_main_thread([alive = std::weak_ptr<bool>(alive_), self = this, code] {
    if (!alive.expired()) self->request_exit(code);
  });
}

Reply GtkShellApp::make_reply(nlohmann::json id, PageReply page_reply) {
  return Reply([alive = std::weak_ptr<bool>(alive_), self = this, generation = page_generation_,
                id = std::move(id),
                page = std::move(page_reply)](bool ok, std::string text) mutable {
    post_to_main_thread([alive, self, generation, id = std::move(id), page = std::move(page), ok,
                         text = std::move(text)]() mutable {
      // A reloaded page has no promise waiting for this answer any more.
      if (alive.expired() || self->page_generation_ != generation) return;
      page.answer(ok ? ipc_success(id, text) : ipc_failure(id, text));
    });
  });
}

void GtkShellApp::handle_request(std::optional<std::string> text, PageReply page_reply) {
  IpcRequestRead read =
      text ? read_ipc_request(*text)
           : IpcRequestRead{
                 nullptr, std::unexpected(Error::invalid_input("invalid IPC request: not a text"))};
  Reply reply = make_reply(std::move(read.id), std::move(page_reply));
  if (!read.request) {
    reply.reject(read.request.error().text());
    return;
  }
  dispatch(std::move(*read.request), std::move(reply));
}

bool GtkShellApp::page_is_app_origin() const {
  const gchar* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  return uri != nullptr && is_app_url(uri);
}

void GtkShellApp::dispatch(IpcRequest request, Reply reply) {
  const std::string command = request.command;
  // Neither the built-in commands nor the program's own are granted to any other page.
  if (!page_is_app_origin()) {
    reply.reject(not_allowed(command));
    return;
  }
  if (command.starts_with("plugin:")) {
    if (!command_allowed(context_.permissions, command, window_settings_->label, true)) {
      reply.reject(not_allowed(command));
      return;
    }
    auto result = run_builtin_command(*this, command, request.args);
    if (!result) {
      reply.reject(not_found(command));
    } else if (*result) {
      reply.resolve(to_json_text(**result));
    } else {
      reply.reject(result->error().text());
    }
    return;
  }
  Invocation invocation{std::move(request.command), std::move(request.args), std::move(reply)};
  try {
    if (!hooks_.invoke || !hooks_.invoke(*this, invocation)) {
      invocation.reply.reject(not_found(command));
    }
  } catch (...) {
    // A throwing command must not unwind through GTK; the page still gets its answer.
    invocation.reply.reject(kUnexpectedFailure);
  }
}

gboolean GtkShellApp::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer self) {
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    gchar* chars = jsc_value_to_string(value);
    text = chars;
    g_free(chars);
  }
  static_cast<GtkShellApp*>(self)->handle_request(std::move(text),
                                                  PageReply(reply, jsc_value_get_context(value)));
  return TRUE;
}

gboolean GtkShellApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr || !is_app_url(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

void GtkShellApp::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* app = static_cast<GtkShellApp*>(self);
  ++app->page_generation_;
  app->events_.clear();
  // The old page's deliveries are written off; what waited for them goes to the new page's
  // listeners (none yet, so it is dropped like any event before a listen).
  app->states_in_flight_ = 0;
  app->flush_states();
}

gboolean GtkShellApp::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  // Closing the only window quits the app; the window goes when the app does.
  static_cast<GtkShellApp*>(self)->request_exit(0);
  return TRUE;
}

void GtkShellApp::on_view_close(WebKitWebView*, gpointer self) {
  // Quits like closing the window, before the close request is answered: WebDriver ends a
  // session by closing its window and then killing the program, so the shutdown must be over by
  // the time the answer goes out.
  static_cast<GtkShellApp*>(self)->request_exit(0);
}

void GtkShellApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                        gpointer self) {
  auto* app = static_cast<GtkShellApp*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kAutomationName);
  const SemanticVersion& version = app->context_.package_info.version;
  webkit_application_info_set_version(info, static_cast<guint64>(version.major),
                                      static_cast<guint64>(version.minor),
                                      static_cast<guint64>(version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                     return static_cast<GtkShellApp*>(data)->view_;
                   }),
                   app);
}

}  // namespace tarnwick::shell
