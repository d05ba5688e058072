/*
 * Implements the test helpers. ScopedEnv and ScopedLocale save process-wide state (one environment
 * variable, the C locale) when built and put it back when destroyed. TempDir creates a uniquely
 * named folder and removes it recursively when destroyed. The whole-file read and write helpers
 * work in binary mode and throw std::runtime_error on failure.
 */
#include "tarnwick/home/testing/temp_home.hpp"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarnwick::home::testing {

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // The old value is copied before it is changed. An unset variable leaves old_value_ empty, so
  // the destructor unsets the variable instead of setting it to an empty string.
  if (const char* old = std::getenv(name_.c_str())) old_value_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_value_) {
    ::setenv(name_.c_str(), old_value_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

// The current locale name is captured before switching. A failed switch throws before any change
// is made.
ScopedLocale::ScopedLocale(const char* name) : old_locale_(std::setlocale(LC_ALL, nullptr)) {
  if (std::setlocale(LC_ALL, name) == nullptr) {
    throw std::runtime_error(std::string("no locale ") + name);
  }
}

ScopedLocale::~ScopedLocale() { std::setlocale(LC_ALL, old_locale_.c_str()); }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
  // mkdtemp rewrites the six X's in place, so afterwards pattern holds the name of the folder it
  // created.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The non-throwing overload is used because an exception leaving a destructor ends the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // The stream state is checked after the write, so both a failed open and a failed write throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace tarnwick::home::testing
