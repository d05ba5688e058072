/*
 * Sets the process's default spdlog logger once: unnamed, writing to stdout, at info level, with
 * levels from the environment applied on top.
 */
#include "tarnwick/desktop/logger.hpp"

#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <memory>

namespace tarnwick::desktop {

Result<void> install_logger() {
  static std::atomic<bool> installed{false};
  // The first call sets the flag; every later call, from any thread, gets already_exists.
  if (installed.exchange(true)) {
    return std::unexpected(Error::already_exists(kLoggerInstalledText));
  }
  auto logger =
      std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::stdout_sink_mt>());
  logger->set_level(spdlog::level::info);
  spdlog::set_default_logger(std::move(logger));
  // Names that do not parse are skipped, which keeps "info".
  spdlog::cfg::load_env_levels();
  return {};
}

}  // namespace tarnwick::desktop
