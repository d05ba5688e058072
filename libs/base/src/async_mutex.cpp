#include "tarnwick/base/async_mutex.hpp"

namespace tarnwick::detail {

bool FairLock::try_acquire() {
  const std::lock_guard lock(state_mutex_);
  // Free implies nobody waits, since release hands the lock over while anyone does.
  if (held_) return false;
  held_ = true;
  return true;
}

void FairLock::acquire_or_wait(Resume resume) {
  {
    const std::lock_guard lock(state_mutex_);
    if (held_) {
      waiters_.push_back(std::move(resume));
      return;
    }
    // Freed between the fast-path check and here.
    held_ = true;
  }
  resume();
}

void FairLock::release() {
  Resume next;
  {
    const std::lock_guard lock(state_mutex_);
    if (waiters_.empty()) {
      held_ = false;
      return;
    }
    next = std::move(waiters_.front());
    waiters_.pop_front();
  }
  next();
}

}  // namespace tarnwick::detail
