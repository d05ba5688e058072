#pragma once

#include <functional>

namespace tarnwick::shell {

// Runs `task` on the main thread's event loop, later, from any thread. A task still queued when
// the loop ends never runs.
void post_to_main_thread(std::move_only_function<void()> task);

}  // namespace tarnwick::shell
