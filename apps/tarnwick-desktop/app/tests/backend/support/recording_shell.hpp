#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/shell/shell.hpp"

namespace tarnwick::desktop::testing {

struct EmittedEvent {
  std::string name;
  std::string payload;  // JSON text
};

// A window shell that only records what the backend asks of it. Thread-safe.
class RecordingShell : public shell::Shell {
 public:
  void emit(std::string_view event, std::string payload_json) override;
  Result<void> build_tray(std::vector<shell::TrayMenuEntry> menu,
                          std::function<void(std::string_view id)> on_click) override;
  void set_tray_status(std::string text) override;
  void show_main_window() override;
  void exit(int code) override;

  // What build_tray fails with from now on.
  void fail_tray_with(std::string text);

  std::vector<EmittedEvent> events() const;
  std::vector<std::string> tray_texts() const;
  std::vector<shell::TrayMenuEntry> menu() const;
  std::vector<int> exit_codes() const;
  int show_count() const;
  // Simulates a click on the tray item `id` through the handler given to build_tray.
  void click(std::string_view id);

  // Waits until `done` holds for the events so far; false after a generous limit.
  bool wait_for_events(const std::function<bool(const std::vector<EmittedEvent>&)>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<EmittedEvent> events_;
  std::vector<std::string> tray_texts_;
  std::vector<shell::TrayMenuEntry> menu_;
  std::function<void(std::string_view)> on_click_;
  std::vector<int> exit_codes_;
  int show_count_ = 0;
  std::string tray_failure_;
};

// The "node-status" events among `events`, with their payloads' states.
std::vector<std::string> node_states(const std::vector<EmittedEvent>& events);

}  // namespace tarnwick::desktop::testing
