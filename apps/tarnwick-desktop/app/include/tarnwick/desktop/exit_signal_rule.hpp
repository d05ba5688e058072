#pragma once

#include <chrono>
#include <optional>

namespace tarnwick::desktop {

// One stop can send several signals: a logout sends SIGTERM and at once SIGHUP, a closed terminal
// can deliver SIGHUP twice, and a forwarding script repeats the terminal's SIGINT. Signals that
// come this soon after the one that began the exit belong to the same stop.
inline constexpr std::chrono::milliseconds kExitSignalBurst{400};

enum class ExitSignalEffect { quit, hurry, nothing };

// What each caught exit signal asks of the app. The first one quits, as closing the window does.
// Only what a person does twice hurries the exit: a SIGINT (Ctrl+C again) while the exit runs,
// outside the burst of the signal that began it. Further SIGTERMs and SIGHUPs leave the children
// their graces.
class ExitSignalRule {
 public:
  // `signal_number` arrived at `at` (a monotonic clock); `exit_begun`: the exit already runs,
  // started from the window or the tray.
  ExitSignalEffect on_signal(int signal_number, std::chrono::nanoseconds at, bool exit_begun);

 private:
  std::optional<std::chrono::nanoseconds> first_;  // when the signal that quit arrived
};

}  // namespace tarnwick::desktop
