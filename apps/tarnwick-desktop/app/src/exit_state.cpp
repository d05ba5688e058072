#include "tarnwick/desktop/exit_state.hpp"

namespace tarnwick::desktop {

void ExitState::hurry() {
  std::lock_guard lock(mutex_);
  hurried_ = true;
  for (const ChildKillSwitch& child : watched_) child.fire();
}

void ExitState::watch(const ChildProcess& child) {
  auto kill_switch = child.kill_switch();
  // No switch: the child's end has been collected already.
  if (!kill_switch) return;
  std::lock_guard lock(mutex_);
  if (hurried_) kill_switch->fire();
  watched_.push_back(std::move(*kill_switch));
}

}  // namespace tarnwick::desktop
