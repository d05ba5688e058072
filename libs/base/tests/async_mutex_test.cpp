#include "tarnwick/base/async_mutex.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Runs `body` to completion on `ctx`, rethrowing what it throws.
template <class Context>
void run_on(Context& ctx, asio::awaitable<void> body) {
  auto done = asio::co_spawn(ctx, std::move(body), asio::use_future);
  if constexpr (std::is_same_v<Context, asio::io_context>) ctx.run();
  done.get();
}

TEST(AsyncMutex, ServesWaitersInArrivalOrderAndLetsNoLateComerBarge) {
  asio::io_context ctx;
  AsyncMutex<std::vector<std::string>> mutex;

  run_on(ctx, [&]() -> asio::awaitable<void> {
    std::optional<AsyncMutexGuard<std::vector<std::string>>> first(co_await mutex.lock());
    for (int i = 0; i < 5; ++i) {
      asio::co_spawn(
          ctx,
          [&mutex, i]() -> asio::awaitable<void> {
            auto guard = co_await mutex.lock();
            guard->push_back("waiter " + std::to_string(i));
            // Hold across a suspension so the order is decided by the queue, not by luck.
            co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
          },
          asio::detached);
    }
    // Let every waiter reach the queue, then release and ask again at once: the holder must line
    // up behind all of them rather than take the lock back.
    for (int i = 0; i < 10; ++i) co_await asio::post(ctx, asio::use_awaitable);
    first.reset();
    auto again = co_await mutex.lock();
    again->push_back("first holder again");
    EXPECT_THAT(*again, testing::ElementsAre("waiter 0", "waiter 1", "waiter 2", "waiter 3",
                                             "waiter 4", "first holder again"));
  }());
}

TEST(AsyncMutex, NeverLetsTwoHoldersInFromManyThreads) {
  constexpr int kTasks = 16;
  constexpr int kRounds = 200;
  struct Counter {
    int value = 0;
  };
  asio::thread_pool pool(8);
  AsyncMutex<Counter> mutex;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> finished{0};

  std::vector<std::future<void>> tasks;
  for (int t = 0; t < kTasks; ++t) {
    tasks.push_back(asio::co_spawn(
        pool,
        [&]() -> asio::awaitable<void> {
          for (int round = 0; round < kRounds; ++round) {
            auto guard = co_await mutex.lock();
            if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
            // Read, suspend (possibly moving to another thread), then write: a second holder
            // in between would lose an increment.
            const int seen = guard->value;
            co_await asio::post(pool, asio::use_awaitable);
            guard->value = seen + 1;
            if (inside.fetch_sub(1) != 1) overlaps.fetch_add(1);
          }
          finished.fetch_add(1);
        },
        asio::use_future));
  }
  for (auto& task : tasks) task.get();

  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(finished.load(), kTasks);
  run_on(pool, [&]() -> asio::awaitable<void> {
    auto guard = co_await mutex.lock();
    EXPECT_EQ(guard->value, kTasks * kRounds);
  }());
  pool.join();
}

TEST(AsyncMutex, WaiterResumesOnItsOwnExecutor) {
  asio::thread_pool pool(2);
  asio::io_context ctx;
  AsyncMutex<int> mutex(0);

  // A holder on the pool keeps the lock for a while.
  std::promise<void> holding;
  auto holder = asio::co_spawn(
      pool,
      [&]() -> asio::awaitable<void> {
        auto guard = co_await mutex.lock();
        holding.set_value();
        asio::steady_timer timer(pool, 50ms);
        co_await timer.async_wait(asio::use_awaitable);
        *guard = 1;
      },
      asio::use_future);
  holding.get_future().get();

  // The waiter must continue on this thread, not on the pool thread that released the lock.
  std::optional<int> seen;
  bool on_own_thread = false;
  asio::co_spawn(
      ctx,
      [&]() -> asio::awaitable<void> {
        auto guard = co_await mutex.lock();
        seen = *guard;
        on_own_thread = ctx.get_executor().running_in_this_thread();
      },
      asio::detached);
  ctx.run();
  holder.get();
  pool.join();

  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(on_own_thread);
}

TEST(AsyncMutex, MovedGuardKeepsTheLockUntilItsNewOwnerReleases) {
  asio::io_context ctx;
  AsyncMutex<std::vector<std::string>> mutex;

  run_on(ctx, [&]() -> asio::awaitable<void> {
    std::optional<AsyncMutexGuard<std::vector<std::string>>> moved_to;
    {
      auto original = co_await mutex.lock();
      moved_to.emplace(std::move(original));
    }  // the moved-from guard dies here and must not release
    asio::co_spawn(
        ctx,
        [&]() -> asio::awaitable<void> {
          auto guard = co_await mutex.lock();
          guard->push_back("waiter");
        },
        asio::detached);
    for (int i = 0; i < 5; ++i) co_await asio::post(ctx, asio::use_awaitable);
    (*moved_to)->push_back("new owner");
    moved_to.reset();
    auto last = co_await mutex.lock();
    EXPECT_THAT(*last, testing::ElementsAre("new owner", "waiter"));
  }());
}

}  // namespace
}  // namespace tarnwick
