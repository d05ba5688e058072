/*
 * Tests EventBus, which records listeners per event name, each with an optional window target and
 * a handler number, and lists the deliveries an emit would make. The tests cover the order of
 * deliveries, unlistening, window targets and which event names are accepted.
 */
#include "event_bus.hpp"

#include <gtest/gtest.h>

namespace tarnwick::shell {
namespace {

// Keeps only the handler numbers, in delivery order, so a whole result can be compared in one
// check.
std::vector<std::uint64_t> handlers(const std::vector<EventBus::Delivery>& deliveries) {
  std::vector<std::uint64_t> out;
  for (const auto& d : deliveries) out.push_back(d.handler);
  return out;
}

TEST(EventBus, DeliversToTheListenersOfTheEventUntilTheyUnlisten) {
  EventBus bus;
  const auto first = bus.listen("node-status", {}, 7);
  const auto second = bus.listen("node-status", {}, 8);
  bus.listen("tray-go-online", {}, 9);
  EXPECT_NE(first, second);

  // Deliveries follow the order of listen: handler 7 comes first, and it carries the id that its
  // listen call returned.
  const auto deliveries = bus.deliveries("node-status", {});
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[0].handler, 7u);
  EXPECT_EQ(deliveries[0].event_id, first);

  bus.unlisten("tray-go-online", first);  // another event's name: nothing ends
  EXPECT_EQ(handlers(bus.deliveries("node-status", {})), (std::vector<std::uint64_t>{7, 8}));
  bus.unlisten("node-status", first);
  EXPECT_EQ(handlers(bus.deliveries("node-status", {})), std::vector<std::uint64_t>{8});
  // clear drops every listener at once, so the same emit now finds nothing.
  bus.clear();
  EXPECT_TRUE(bus.deliveries("node-status", {}).empty());
}

TEST(EventBus, TargetedEmitReachesThatWindowsAndAnyTargetListeners) {
  EventBus bus;
  bus.listen("e", {}, 1);
  bus.listen("e", {"main"}, 2);
  bus.listen("e", {"other"}, 3);
  // An emit aimed at "main" reaches the untargeted listener 1 and the "main" listener 2, but not
  // listener 3, which is bound to "other".
  EXPECT_EQ(handlers(bus.deliveries("e", {"main"})), (std::vector<std::uint64_t>{1, 2}));
  // An emit with no target reaches every listener of the event, whatever its window.
  EXPECT_EQ(handlers(bus.deliveries("e", {})), (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST(EventBus, EventNames) {
  // Letters, digits, `-`, `/`, `:` and `_` are accepted; an empty name, a space, a dot, a
  // non-ASCII letter or a quote is refused.
  for (const char* name : {"node-status", "a/b:c_d", "X9"}) EXPECT_TRUE(valid_event_name(name));
  for (const char* name : {"", "a b", "a.b", "é", "a\"b"}) EXPECT_FALSE(valid_event_name(name));
}

}  // namespace
}  // namespace tarnwick::shell
