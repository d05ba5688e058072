/*
 * Picks the command-line tool to run and helps wait for and stop child processes. resolve_cli_path
 * prefers a non-blank override, then the tool file beside the app, and finally the bare name
 * "tarnwick". stop_child_with_grace waits until a deadline and kills the child only when it is
 * still running then.
 */
#include "tarnwick/core/proc.hpp"

#include "tarnwick/home/platform.hpp"
#include "tarnwick/home/text_rules.hpp"
#include "tarnwick/home/utf8.hpp"

namespace tarnwick::core {

std::string resolve_cli_path(const std::optional<std::filesystem::path>& app_dir,
                             const std::optional<std::string>& override_text) {
  if (override_text) {
    if (const auto trimmed = home::trim_white_space(*override_text); !trimmed.empty()) {
      return std::string(trimmed);
    }
  }
  if (app_dir) {
    const std::filesystem::path beside = *app_dir / home::platform::kToolFileName;
    std::error_code ignored;
    // A filesystem error counts as no tool beside the app.
    if (std::filesystem::is_regular_file(beside, ignored)) {
      return home::to_utf8_lossy(beside.string());
    }
  }
  return "tarnwick";
}

bool child_has_ended(ChildProcess& child) {
  const auto status = child.try_wait();
  // True only when try_wait succeeds and reports an exit status; an error from try_wait counts as
  // still running.
  return status && status->has_value();
}

boost::asio::awaitable<void> stop_child_with_grace(ChildProcess child,
                                                   std::chrono::steady_clock::duration grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  const auto ended = co_await child.wait_until(deadline);
  // A failed wait, or a child that already exited, returns without a kill.
  if (!ended || ended->has_value()) co_return;
  (void)child.kill();
  (void)co_await child.wait();
}

}  // namespace tarnwick::core
