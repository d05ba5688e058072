/*
 * Maps each exit signal to an effect: the first quits, and a later SIGINT hurries the exit once
 * kExitSignalBurst has passed.
 */
#include "tarnwick/desktop/exit_signal_rule.hpp"

#include <signal.h>

namespace tarnwick::desktop {

ExitSignalEffect ExitSignalRule::on_signal(int signal_number, std::chrono::nanoseconds at,
                                           bool exit_begun) {
  if (!first_ && !exit_begun) {
    first_ = at;
    return ExitSignalEffect::quit;
  }
  if (signal_number != SIGINT) return ExitSignalEffect::nothing;
  // first_ is empty when the exit began some other way, so a SIGINT then hurries at once.
  if (first_ && at - *first_ < kExitSignalBurst) return ExitSignalEffect::nothing;
  return ExitSignalEffect::hurry;
}

}  // namespace tarnwick::desktop
