/*
 * Finds the shared home folder from the environment on each call and places the desktop and node
 * folders beneath it; ensure_dir creates a folder chain and reports failure as an error.
 */
#include "tarnwick/home/home_dirs.hpp"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "tarnwick/home/platform.hpp"
#include "tarnwick/home/text_rules.hpp"

namespace tarnwick::home {

std::filesystem::path home_dir() {
  if (const char* explicit_home = std::getenv("TARNWICK_HOME");
      explicit_home != nullptr && !trim_white_space(explicit_home).empty()) {
    return explicit_home;
  }
  if (const char* profile = std::getenv(platform::kProfileFolderVariable); profile != nullptr) {
    return std::filesystem::path(profile) / ".tarnwick";
  }
  return ".tarnwick";
}

std::filesystem::path desktop_dir() { return home_dir() / "desktop"; }

std::filesystem::path node_dir() { return home_dir() / "node"; }

Result<std::filesystem::path> ensure_dir(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return std::unexpected(Error::system(error));
  return dir;
}

}  // namespace tarnwick::home
