#include "main_thread.hpp"

#include <glib.h>

namespace tarnwick::shell {

void post_to_main_thread(std::move_only_function<void()> task) {
  using Task = std::move_only_function<void()>;
  // g_idle_add attaches to the default main context, which is safe from any thread; the idle
  // source never runs the task inside the caller, unlike g_main_context_invoke.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

}  // namespace tarnwick::shell
