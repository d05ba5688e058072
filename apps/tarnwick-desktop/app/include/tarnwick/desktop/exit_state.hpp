#pragma once

#include <atomic>
#include <list>
#include <mutex>

#include "tarnwick/base/child_process.hpp"

namespace tarnwick::desktop {

inline constexpr char kAppQuittingText[] = "the app is quitting";

// How far the app's exit has come. Once it has begun, no command starts a node or a local server
// any more: a child started then would be out of the shutdown's reach. Once it is hurried (the
// user insists), every child being waited out in its grace, by the shutdown or by a stop that was
// already under way, is ended at once. Thread-safe.
class ExitState {
 public:
  // A child in its grace, within reach of hurry() for as long as this lives.
  class Watch {
   public:
    Watch(Watch&& other) noexcept;
    Watch& operator=(Watch&&) = delete;
    ~Watch();

   private:
    friend class ExitState;
    using Entry = std::list<ChildKillSwitch>::iterator;
    Watch(ExitState* exit, Entry entry) : exit_(exit), entry_(entry) {}

    ExitState* exit_;  // null once moved from, or when there was nothing to watch
    Entry entry_;
  };

  void begin() noexcept { begun_ = true; }
  bool begun() const noexcept { return begun_; }

  // Ends every watched child by force, and from now on each child as soon as it is watched.
  void hurry();
  // `child` is about to be waited out in its grace; keep the watch until the wait is over.
  [[nodiscard]] Watch watch(const ChildProcess& child);

 private:
  std::atomic<bool> begun_ = false;
  std::mutex mutex_;
  bool hurried_ = false;
  std::list<ChildKillSwitch> watched_;
};

}  // namespace tarnwick::desktop
