#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "tarnwick/base/child_process.hpp"

namespace tarnwick::desktop {

inline constexpr char kAppQuittingText[] = "the app is quitting";

// How far the app's exit has come. Once it has begun, no command starts a node or a local server
// any more: a child started then would be out of the shutdown's reach. Once it is hurried (the
// user insists), the children the shutdown stops are ended at once instead of after their grace.
// Thread-safe.
class ExitState {
 public:
  void begin() noexcept { begun_ = true; }
  bool begun() const noexcept { return begun_; }

  // Ends every watched child by force, and from now on each child as soon as it is watched.
  void hurry();
  // The shutdown is about to stop `child`.
  void watch(const ChildProcess& child);

 private:
  std::atomic<bool> begun_ = false;
  std::mutex mutex_;
  bool hurried_ = false;
  std::vector<ChildKillSwitch> watched_;
};

}  // namespace tarnwick::desktop
