#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "builtin_commands.hpp"
#include "event_bus.hpp"
#include "ipc_message.hpp"
#include "tarnwick/shell/app.hpp"
#include "tarnwick/shell/shell.hpp"
#include "tray_icon.hpp"

namespace tarnwick::shell {

// The answer channel back to one page request: the web view's reply object and the script
// context its answer is made in. Main thread only.
class PageReply {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* js);
  PageReply(PageReply&& other) noexcept;
  PageReply& operator=(PageReply&&) = delete;
  ~PageReply();
  void answer(const std::string& envelope);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
};

// The GTK application: window "main" with its web view, the IPC bridge and the tray.
class GtkShellApp final : public App, public Shell, private BuiltinHost {
 public:
  GtkShellApp(AppContext context, ShellHooks hooks, ShellOptions options);
  ~GtkShellApp() override;
  GtkShellApp(const GtkShellApp&) = delete;
  GtkShellApp& operator=(const GtkShellApp&) = delete;

  int run() override;

  // Creates the window, starts loading the page and calls the setup hook; false when the setup
  // hook failed (the exit code is then 101). run() does this before it runs the event loop.
  bool start();

  void emit(std::string_view event, std::string payload_json) override;
  void emit_state(std::string_view event, std::string payload_json) override;
  Result<void> build_tray(std::vector<TrayMenuEntry> menu,
                          std::function<void(std::string_view id)> on_click) override;
  void set_tray_status(std::string text) override;
  void show_main_window() override;
  void exit(int code) override;

  // For tests that drive the app without run().
  WebKitWebView* web_view() const { return view_; }
  GtkWindow* window() const { return window_; }
  TrayIcon* tray() const { return tray_.get(); }
  bool exiting() const { return exiting_; }
  int exit_code() const { return exit_code_; }

 private:
  EventBus& events() override { return events_; }
  void deliver_event(std::string_view event, const EventTarget& target,
                     std::string_view payload_json) override;
  const AppContext& context() const override { return context_; }
  GtkWindow* main_window() override { return window_; }

  void create_web_view();
  void create_window();
  Reply make_reply(nlohmann::json id, PageReply page_reply);
  void handle_request(std::optional<std::string> text, PageReply page_reply);
  void dispatch(IpcRequest request, Reply reply);
  bool page_is_app_origin() const;
  void request_exit(int code);
  // Runs the page's callbacks of `event` with the payload (valid JSON text) in one script; `done`
  // (may be null) is called with `done_data` once the page has run them.
  bool run_deliveries(std::string_view event, const EventTarget& target,
                      std::string_view payload_json, GAsyncReadyCallback done, gpointer done_data);
  void flush_states();
  static void on_state_delivered(GObject* view, GAsyncResult* result, gpointer data);

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);

  AppContext context_;
  ShellHooks hooks_;
  ShellOptions options_;
  const MainWindowSettings* window_settings_;

  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<TrayIcon> tray_;
  EventBus events_;

  // Answers and events posted from other threads check this before they touch the app.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Counts page loads: an answer meant for a page that has since been replaced is dropped.
  std::uint64_t page_generation_ = 0;

  // State events: the newest payload of each that the page has not been sent yet. A flush is
  // pending from the moment one is stored until the main thread has taken them all.
  std::mutex states_mutex_;
  std::map<std::string, std::string, std::less<>> pending_states_;
  bool states_flush_pending_ = false;
  // State deliveries the page has not finished running (main thread); while there are too many,
  // new payloads wait and replace each other.
  int states_in_flight_ = 0;

  // The newest tray status text not yet shown, and whether an update is posted.
  std::mutex tray_status_mutex_;
  std::optional<std::string> pending_tray_status_;
  bool loop_running_ = false;
  bool exiting_ = false;
  int exit_code_ = 0;
};

}  // namespace tarnwick::shell
