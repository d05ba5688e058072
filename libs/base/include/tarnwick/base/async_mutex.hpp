#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace tarnwick {

namespace detail {

// The untyped lock behind AsyncMutex. Ownership passes straight from the releasing holder to the
// longest waiter, so a late arrival can never overtake anyone already waiting.
class FairLock {
 public:
  FairLock() = default;
  FairLock(const FairLock&) = delete;
  FairLock& operator=(const FairLock&) = delete;

  // Completes once the caller owns the lock. A waiter resumes on its own coroutine's executor.
  boost::asio::awaitable<void> acquire();
  // Hands the lock to the longest waiter, or frees it when nobody waits.
  void release();

 private:
  // Resumes one waiter; it always goes through the waiter's executor, never inline.
  using Resume = std::move_only_function<void()>;

  bool try_acquire();
  void acquire_or_wait(Resume resume);

  template <class Handler>
  static Resume resume_on_own_executor(Handler handler) {
    return [handler = std::move(handler)]() mutable { boost::asio::post(std::move(handler)); };
  }

  std::mutex state_mutex_;
  bool held_ = false;
  std::deque<Resume> waiters_;
};

inline boost::asio::awaitable<void> FairLock::acquire() {
  if (try_acquire()) co_return;
  co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
      [this](auto handler) { acquire_or_wait(resume_on_own_executor(std::move(handler))); },
      boost::asio::use_awaitable);
}

}  // namespace detail

template <class T>
class AsyncMutex;

// Proof of holding an AsyncMutex: gives access to the guarded value and releases the lock when
// destroyed. Moving it moves the ownership; the moved-from guard releases nothing.
template <class T>
class AsyncMutexGuard {
 public:
  AsyncMutexGuard(AsyncMutexGuard&& other) noexcept
      : mutex_(std::exchange(other.mutex_, nullptr)) {}
  AsyncMutexGuard& operator=(AsyncMutexGuard&& other) noexcept {
    if (this != &other) {
      release();
      mutex_ = std::exchange(other.mutex_, nullptr);
    }
    return *this;
  }
  ~AsyncMutexGuard() { release(); }

  T& operator*() const { return mutex_->value_; }
  T* operator->() const { return &mutex_->value_; }

 private:
  friend class AsyncMutex<T>;
  explicit AsyncMutexGuard(AsyncMutex<T>& mutex) : mutex_(&mutex) {}

  void release() {
    if (mutex_ != nullptr) std::exchange(mutex_, nullptr)->lock_.release();
  }

  AsyncMutex<T>* mutex_;
};

// A value behind a fair FIFO lock that may be held across co_await. Waiters are served strictly in
// arrival order, from any number of threads. The mutex must outlive its guards and waiters.
template <class T>
class AsyncMutex {
 public:
  AsyncMutex() = default;
  explicit AsyncMutex(T value) : value_(std::move(value)) {}
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  boost::asio::awaitable<AsyncMutexGuard<T>> lock() {
    co_await lock_.acquire();
    co_return AsyncMutexGuard<T>(*this);
  }

 private:
  friend class AsyncMutexGuard<T>;

  detail::FairLock lock_;
  T value_{};
};

}  // namespace tarnwick
