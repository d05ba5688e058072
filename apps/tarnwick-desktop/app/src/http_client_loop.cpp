/*
 * Runs libcurl transfers on one thread that owns the multi handle. submit queues a transfer under
 * the mutex and wakes the poll. Each round of run moves the queue into active_, keyed by easy
 * handle, drives the transfers and finishes those that libcurl reports done. The destructor sets
 * stopping_, then wakes and joins the thread, so queued and active transfers fail with
 * client_stopped.
 */
#include "http_client_loop.hpp"

#include <limits>
#include <system_error>
#include <utility>

namespace tarnwick::desktop {
namespace {

Error stopped_error() {
  return http_error(HttpFailure::client_stopped, "the HTTP client has shut down");
}

}  // namespace

Result<std::unique_ptr<CurlLoop>> CurlLoop::start() {
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) {
    return std::unexpected(
        http_error(HttpFailure::invalid_request, "cannot create the libcurl multi handle"));
  }
  // new is used because the constructor is private; the multi handle now belongs to the loop,
  // whose destructor cleans it up.
  std::unique_ptr<CurlLoop> loop(new CurlLoop(multi));
  try {
    // The thread's raw pointer stays valid because the destructor joins the thread before the loop
    // goes; if std::thread throws, thread_ is not joinable and the destructor only cleans up the
    // handle.
    loop->thread_ = std::thread([raw = loop.get()] { raw->run(); });
  } catch (const std::system_error& error) {
    return std::unexpected(Error::system(error.code(), "cannot start the HTTP client's thread"));
  }
  return loop;
}

CurlLoop::CurlLoop(CURLM* multi) : multi_(multi) {}

CurlLoop::~CurlLoop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (thread_.joinable()) {
    curl_multi_wakeup(multi_);
    thread_.join();
  }
  curl_multi_cleanup(multi_);
}

void CurlLoop::submit(std::unique_ptr<HttpTransfer> transfer) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      submitted_.push_back(std::move(transfer));
      // transfer stays set only when the loop is stopping, so it fails below, outside the lock.
      transfer = nullptr;
    }
  }
  if (transfer) {
    transfer->fail(stopped_error());
    return;
  }
  curl_multi_wakeup(multi_);
}

void CurlLoop::run() {
  while (take_submitted()) {
    int running = 0;
    curl_multi_perform(multi_, &running);
    finish_done_transfers();
    // Waits for socket activity, libcurl's next timer or a wakeup from submit or stop. With no
    // transfer in flight only a wakeup can bring work, so an idle client does not wake at all.
    const int wait_ms = active_.empty() ? std::numeric_limits<int>::max() : 1000;
    curl_multi_poll(multi_, nullptr, 0, wait_ms, nullptr);
  }
  fail_all_active();
}

bool CurlLoop::take_submitted() {
  std::vector<std::unique_ptr<HttpTransfer>> taken;
  bool stopping = false;
  {
    std::lock_guard lock(mutex_);
    taken.swap(submitted_);
    stopping = stopping_;
  }
  if (stopping) {
    for (auto& transfer : taken) transfer->fail(stopped_error());
    return false;
  }
  for (auto& transfer : taken) {
    CURL* easy = transfer->easy();
    if (const CURLMcode rc = curl_multi_add_handle(multi_, easy); rc != CURLM_OK) {
      transfer->fail(
          http_error(HttpFailure::invalid_request,
                     std::string("cannot start the request: ") + curl_multi_strerror(rc)));
      continue;
    }
    active_.emplace(easy, std::move(transfer));
  }
  return true;
}

void CurlLoop::finish_done_transfers() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    // extract takes the entry out of active_ before finish, so the transfer is destroyed when node
    // goes at the end of this iteration.
    auto node = active_.extract(easy);
    curl_multi_remove_handle(multi_, easy);
    if (node) node.mapped()->finish(result);
  }
}

void CurlLoop::fail_all_active() {
  for (auto& [easy, transfer] : active_) {
    curl_multi_remove_handle(multi_, easy);
    transfer->fail(stopped_error());
  }
  active_.clear();
}

}  // namespace tarnwick::desktop
