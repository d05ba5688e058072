/*
 * Keeps the page's listeners in registration order, each with an id from a counter that clear does
 * not reset, and answers which handlers an emitted event reaches.
 */
#include "event_bus.hpp"

#include <algorithm>

namespace tarnwick::shell {

std::uint64_t EventBus::listen(std::string event, EventTarget target, std::uint64_t handler) {
  const std::uint64_t id = next_id_++;
  listeners_.push_back({id, std::move(event), std::move(target), handler});
  return id;
}

void EventBus::unlisten(std::string_view event, std::uint64_t event_id) {
  // Removes a listener only when both its id and its event name match; an unknown pair removes
  // nothing.
  std::erase_if(listeners_, [&](const Listener& listener) {
    return listener.id == event_id && listener.event == event;
  });
}

std::vector<EventBus::Delivery> EventBus::deliveries(std::string_view event,
                                                     const EventTarget& target) const {
  std::vector<Delivery> out;
  for (const Listener& listener : listeners_) {
    if (listener.event != event) continue;
    // An unlabelled event or listener always matches; otherwise the labels must be equal, so an
    // event for "main" reaches "main" and any-target listeners but not "settings".
    const bool reaches =
        !target.label || !listener.target.label || *listener.target.label == *target.label;
    if (reaches) out.push_back({listener.handler, listener.id});
  }
  return out;
}

void EventBus::clear() { listeners_.clear(); }

bool valid_event_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

}  // namespace tarnwick::shell
