/*
 * Tests that post_to_main_thread queues a task to run later on the thread that iterates the
 * default GLib main context, not inside the caller. The first test checks that each posting
 * thread's tasks keep their order. The second checks that a task posted from within a task runs
 * after the tasks already waiting. run_loop_until drives the loop and gives up after ten seconds.
 */
#include "main_thread.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwick::shell {
namespace {

// Runs the default main context, as the shell's event loop does, until `done` or 10 s.
bool run_loop_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The iteration does not block, so `done` is checked again after each pass. A false return
    // lets the assertion print how many tasks ran.
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::yield();
  }
  return true;
}

TEST(MainThread, TasksFromManyThreadsAllRunInTheirOrderOnTheLoopThread) {
  constexpr int kThreads = 8;
  constexpr int kTasksEach = 500;
  const auto loop_thread = std::this_thread::get_id();
  // Touched only by the tasks, which all run on this thread.
  std::vector<std::vector<int>> seen(kThreads);
  int ran = 0;
  bool all_on_loop_thread = true;
  {
    // Each jthread joins when this block ends, so all 8 × 500 = 4000 tasks are queued before the
    // loop runs any of them.
    std::vector<std::jthread> posters;
    for (int t = 0; t < kThreads; ++t) {
      posters.emplace_back([&, t] {
        for (int i = 0; i < kTasksEach; ++i) {
          post_to_main_thread([&, t, i] {
            all_on_loop_thread = all_on_loop_thread && std::this_thread::get_id() == loop_thread;
            seen[t].push_back(i);
            ++ran;
          });
        }
      });
    }
  }
  ASSERT_TRUE(run_loop_until([&] { return ran == kThreads * kTasksEach; })) << ran;
  EXPECT_TRUE(all_on_loop_thread);
  for (const auto& order : seen) {
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kTasksEach));
    // Only the order within one thread is checked, 0 through 499 ascending; how the threads' tasks
    // interleave may vary.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  }
}

TEST(MainThread, ATaskPostedByATaskRunsAfterThoseAlreadyWaiting) {
  std::vector<std::string> order;
  post_to_main_thread([&] {
    order.push_back("first");
    // Queued while "first" runs, so it lands behind "second", which was already waiting.
    post_to_main_thread([&] { order.push_back("posted by first"); });
  });
  post_to_main_thread([&] { order.push_back("second"); });
  // Never inside the caller.
  EXPECT_TRUE(order.empty());

  ASSERT_TRUE(run_loop_until([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted by first"}));
}

}  // namespace
}  // namespace tarnwick::shell
