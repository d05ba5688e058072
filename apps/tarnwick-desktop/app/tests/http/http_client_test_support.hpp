#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <utility>

#include "tarnwick/desktop/http_client.hpp"

namespace tarnwick::desktop {

// Sends from a worker of a pool of its own and waits for the result.
inline Result<HttpResponse> send_and_wait(HttpClient& client, HttpRequest request) {
  boost::asio::thread_pool pool(1);
  auto result =
      boost::asio::co_spawn(pool, client.send(std::move(request)), boost::asio::use_future).get();
  // Destroying a pool stops it at once; the client's thread may still be inside its post to it.
  pool.join();
  return result;
}

inline HttpRequest get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

}  // namespace tarnwick::desktop
