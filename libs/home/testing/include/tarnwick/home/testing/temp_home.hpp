#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarnwick::home::testing {

// Sets (or, with nullopt, unsets) an environment variable and restores the old state on exit.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_value_;
};

// Switches the whole process to a locale (setlocale, every category) and back on exit; libraries
// that convert text through the locale, on any thread, see it.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name);
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  ~ScopedLocale();

 private:
  std::string old_locale_;
};

// A fresh temporary folder, deleted with everything in it on exit.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A temporary folder used as the home folder through TARNWICK_HOME for the test's lifetime.
class TempHome {
 public:
  TempHome() : env_("TARNWICK_HOME", dir_.path().string()) {}

  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

// Writes `text` to `path` as it stands, creating missing folders.
void write_file(const std::filesystem::path& path, const std::string& text);

// The whole file's bytes.
std::string read_file(const std::filesystem::path& path);

}  // namespace tarnwick::home::testing
