#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

// Which listeners an emitted event reaches: every one (no label), or those listening to a window
// with this label and those listening to any target.
struct EventTarget {
  std::optional<std::string> label;
};

// The page's event subscriptions. Main thread only; emptied when the page is replaced, since the
// callbacks it named are gone with the old page.
class EventBus {
 public:
  struct Delivery {
    std::uint64_t handler;   // the page's callback id
    std::uint64_t event_id;  // the listener's id, as returned by listen
  };

  // A new listener; gives its id.
  std::uint64_t listen(std::string event, EventTarget target, std::uint64_t handler);
  void unlisten(std::string_view event, std::uint64_t event_id);
  // The callbacks an event reaches, in the order they were registered.
  std::vector<Delivery> deliveries(std::string_view event, const EventTarget& target) const;
  void clear();

 private:
  struct Listener {
    std::uint64_t id;
    std::string event;
    EventTarget target;
    std::uint64_t handler;
  };
  std::vector<Listener> listeners_;
  std::uint64_t next_id_ = 1;
};

// Event names hold only ASCII letters and digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name);

}  // namespace tarnwick::shell
