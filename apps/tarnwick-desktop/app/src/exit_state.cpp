/*
 * Tracks the kill switches of child processes so that hurry can fire all of them; each Watch owns
 * one entry and takes it out when destroyed, under the same mutex as hurry.
 */
#include "tarnwick/desktop/exit_state.hpp"

#include <iterator>
#include <utility>

namespace tarnwick::desktop {

ExitState::Watch::Watch(Watch&& other) noexcept
    : exit_(std::exchange(other.exit_, nullptr)), entry_(other.entry_) {}

ExitState::Watch::~Watch() {
  if (exit_ == nullptr) return;
  std::lock_guard lock(exit_->mutex_);
  exit_->watched_.erase(entry_);
}

void ExitState::hurry() {
  std::lock_guard lock(mutex_);
  hurried_ = true;
  for (const ChildKillSwitch& child : watched_) child.fire();
}

ExitState::Watch ExitState::watch(const ChildProcess& child) {
  auto kill_switch = child.kill_switch();
  // No switch: the child's end has been collected already, nothing is left to hurry.
  if (!kill_switch) return Watch(nullptr, {});
  std::lock_guard lock(mutex_);
  // A child watched after hurry is fired at once, so a child that starts late is not spared.
  if (hurried_) kill_switch->fire();
  watched_.push_back(std::move(*kill_switch));
  return Watch(this, std::prev(watched_.end()));
}

}  // namespace tarnwick::desktop
