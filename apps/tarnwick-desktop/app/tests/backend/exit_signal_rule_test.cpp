// Which caught stop signals quit the app, which hurry its exit and which belong to a stop under
// way.
#include "tarnwick/desktop/exit_signal_rule.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace tarnwick::desktop {
namespace {

using namespace std::chrono_literals;
using Effect = ExitSignalEffect;

// One caught signal: its number, its time of arrival, and whether an exit was already under way.
struct Arrival {
  int signal_number;
  std::chrono::milliseconds at;
  bool exit_begun;  // from the window or the tray, or by the signal before
};

struct SignalCase {
  std::string name;
  std::vector<Arrival> arrivals;
  std::vector<Effect> effects;
  // Lets gtest print a case by its name.
  friend void PrintTo(const SignalCase& signals, std::ostream* out) { *out << signals.name; }
};

class ExitSignalRuleTest : public ::testing::TestWithParam<SignalCase> {};

// A single rule sees every arrival in order, so each decision can depend on the ones before.
TEST_P(ExitSignalRuleTest, DecidesEachSignal) {
  ExitSignalRule rule;
  std::vector<Effect> effects;
  for (const auto& [signal_number, at, exit_begun] : GetParam().arrivals) {
    effects.push_back(rule.on_signal(signal_number, at, exit_begun));
  }
  EXPECT_EQ(effects, GetParam().effects);
}

// SIGINT within 400 ms of the first one (1050 and 1399 against 1000) changes nothing, while 1400
// hurries. A repeated SIGTERM, or a SIGHUP after another stop signal, never hurries. SIGINT after
// a logout, or during an exit begun from the window, hurries.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitSignalRuleTest,
    ::testing::Values(
        SignalCase{"LogoutSendsTermThenHangUp",
                   {{SIGTERM, 1000ms, false}, {SIGHUP, 1001ms, false}},
                   {Effect::quit, Effect::nothing}},
        SignalCase{"ClosedTerminalHangsUpTwice",
                   {{SIGHUP, 1000ms, false}, {SIGHUP, 1200ms, true}},
                   {Effect::quit, Effect::nothing}},
        SignalCase{"TermRepeatedLaterNeverHurries",
                   {{SIGTERM, 1000ms, false}, {SIGTERM, 3000ms, true}, {SIGHUP, 5000ms, true}},
                   {Effect::quit, Effect::nothing, Effect::nothing}},
        SignalCase{"SecondCtrlCASecondLaterHurries",
                   {{SIGINT, 1000ms, false}, {SIGINT, 2000ms, true}},
                   {Effect::quit, Effect::hurry}},
        SignalCase{"ForwardedCtrlCInTheBurstDoesNot",
                   {{SIGINT, 1000ms, false},
                    {SIGINT, 1050ms, false},
                    {SIGINT, 1399ms, true},
                    {SIGINT, 1400ms, true}},
                   {Effect::quit, Effect::nothing, Effect::nothing, Effect::hurry}},
        SignalCase{"CtrlCAfterALogoutHurries",
                   {{SIGTERM, 1000ms, false}, {SIGINT, 2000ms, true}},
                   {Effect::quit, Effect::hurry}},
        SignalCase{"CtrlCDuringAnExitFromTheWindowHurries",
                   {{SIGHUP, 1000ms, true}, {SIGINT, 1001ms, true}},
                   {Effect::nothing, Effect::hurry}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarnwick::desktop
