#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http_client_transfer.hpp"

namespace tarnwick::desktop {

// The thread that owns the libcurl multi handle, and so the connection pool, and runs every
// transfer handed to it.
class CurlLoop {
 public:
  static Result<std::unique_ptr<CurlLoop>> start();
  CurlLoop(const CurlLoop&) = delete;
  CurlLoop& operator=(const CurlLoop&) = delete;
  // Stops the thread; every transfer not yet ended fails with HttpFailure::client_stopped.
  ~CurlLoop();

  // Takes the transfer over; its completion runs on the loop's thread when it ends.
  void submit(std::unique_ptr<HttpTransfer> transfer);

 private:
  explicit CurlLoop(CURLM* multi);

  void run();
  // Adds the transfers submitted since the last round; false once the loop is to stop.
  bool take_submitted();
  void finish_done_transfers();
  void fail_all_active();

  CURLM* multi_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<HttpTransfer>> submitted_;             // guarded by mutex_
  bool stopping_ = false;                                            // guarded by mutex_
  std::unordered_map<CURL*, std::unique_ptr<HttpTransfer>> active_;  // the loop thread's own
  std::thread thread_;
};

}  // namespace tarnwick::desktop
