#include "main_thread.hpp"

#include <glib.h>

#include <mutex>
#include <utility>
#include <vector>

namespace tarnwick::shell {

namespace {

using Task = std::move_only_function<void()>;

// Tasks wait here in order; one idle source runs all that have gathered. A burst of posts (a
// thousand command replies, say) wakes the loop once instead of once per task.
struct MainThreadQueue {
  std::mutex mutex;
  std::vector<Task> tasks;
  bool drain_scheduled = false;
};

// Never destroyed, like the default main context whose idle source it feeds: a task still
// queued when the loop ends is neither run nor destroyed.
MainThreadQueue& queue() {
  static auto* const instance = new MainThreadQueue;
  return *instance;
}

gboolean run_queued_tasks(gpointer) {
  std::vector<Task> taken;
  {
    std::lock_guard lock(queue().mutex);
    taken.swap(queue().tasks);
    queue().drain_scheduled = false;
  }
  for (Task& task : taken) task();
  return G_SOURCE_REMOVE;
}

}  // namespace

void post_to_main_thread(Task task) {
  {
    std::lock_guard lock(queue().mutex);
    queue().tasks.push_back(std::move(task));
    if (std::exchange(queue().drain_scheduled, true)) return;
  }
  // g_idle_add attaches to the default main context, which is safe from any thread; the idle
  // source never runs the tasks inside the caller, unlike g_main_context_invoke.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_queued_tasks, nullptr, nullptr);
}

}  // namespace tarnwick::shell
