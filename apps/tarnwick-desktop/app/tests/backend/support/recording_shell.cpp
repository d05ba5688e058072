/*
 * Records every call the backend makes on the shell under one mutex, and its getters hand back
 * copies. emit also wakes the condition variable so wait_for_events can recheck its predicate
 * against the new list.
 */
#include "recording_shell.hpp"

#include <nlohmann/json.hpp>

namespace tarnwick::desktop::testing {

void RecordingShell::emit(std::string_view event, std::string payload_json) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), std::move(payload_json)});
  changed_.notify_all();
}

Result<void> RecordingShell::build_tray(std::vector<shell::TrayMenuEntry> menu,
                                        std::function<void(std::string_view id)> on_click) {
  std::lock_guard lock(mutex_);
  // Once fail_tray_with has set a text, every later build_tray fails with it and leaves the
  // previous menu and handler in place.
  if (!tray_failure_.empty()) return std::unexpected(Error::invalid_input(tray_failure_));
  menu_ = std::move(menu);
  on_click_ = std::move(on_click);
  return {};
}

void RecordingShell::set_tray_status(std::string text) {
  std::lock_guard lock(mutex_);
  tray_texts_.push_back(std::move(text));
}

void RecordingShell::show_main_window() {
  std::lock_guard lock(mutex_);
  ++show_count_;
}

void RecordingShell::exit(int code) {
  std::lock_guard lock(mutex_);
  exit_codes_.push_back(code);
}

void RecordingShell::fail_tray_with(std::string text) {
  std::lock_guard lock(mutex_);
  tray_failure_ = std::move(text);
}

std::vector<EmittedEvent> RecordingShell::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> RecordingShell::tray_texts() const {
  std::lock_guard lock(mutex_);
  return tray_texts_;
}

std::vector<shell::TrayMenuEntry> RecordingShell::menu() const {
  std::lock_guard lock(mutex_);
  return menu_;
}

std::vector<int> RecordingShell::exit_codes() const {
  std::lock_guard lock(mutex_);
  return exit_codes_;
}

int RecordingShell::show_count() const {
  std::lock_guard lock(mutex_);
  return show_count_;
}

void RecordingShell::click(std::string_view id) {
  // The handler is copied under the lock and called outside it, so a handler that emits or exits
  // can take the mutex again without deadlocking.
  std::function<void(std::string_view)> on_click;
  {
    std::lock_guard lock(mutex_);
    on_click = on_click_;
  }
  if (on_click) on_click(id);
}

bool RecordingShell::wait_for_events(
    const std::function<bool(const std::vector<EmittedEvent>&)>& done,
    std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // done runs with the mutex held, once before waiting and again on each wakeup. The call returns
  // false if done still fails when the limit passes.
  return changed_.wait_for(lock, limit, [&] { return done(events_); });
}

std::vector<std::string> node_states(const std::vector<EmittedEvent>& events) {
  std::vector<std::string> states;
  for (const EmittedEvent& event : events) {
    if (event.name == "node-status") {
      // at throws if a node-status payload has no state field, so a malformed event raises an
      // exception rather than being skipped.
      states.push_back(nlohmann::json::parse(event.payload).at("state").get<std::string>());
    }
  }
  return states;
}

}  // namespace tarnwick::desktop::testing
