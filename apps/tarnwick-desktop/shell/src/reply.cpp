/*
 * Reply passes one command's answer to its sink at most once. resolve and reject take the sink out
 * before calling it, and a Reply destroyed or overwritten while still holding one rejects with a
 * fixed text.
 */
#include <utility>

#include "tarnwick/shell/shell.hpp"

namespace tarnwick::shell {

namespace {
constexpr char kUnansweredText[] = "the command ended without an answer";
}

Reply::Reply(Sink sink) : sink_(std::move(sink)) {}

Reply::Reply(Reply&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}

Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    if (sink_) std::exchange(sink_, nullptr)(false, kUnansweredText);
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

Reply::~Reply() {
  if (sink_) sink_(false, kUnansweredText);
}

void Reply::resolve(std::string json) {
  if (sink_) std::exchange(sink_, nullptr)(true, std::move(json));
}

void Reply::reject(std::string text) {
  if (sink_) std::exchange(sink_, nullptr)(false, std::move(text));
}

}  // namespace tarnwick::shell
