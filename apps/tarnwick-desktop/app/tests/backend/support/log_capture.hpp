/*
 * Adds a ring-buffer sink to spdlog's default logger for the object's lifetime, keeping the latest
 * 1000 formatted lines for tests to search.
 */
#pragma once

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <vector>

namespace tarnwick::desktop::testing {

// Keeps the default logger's lines for the life of the object.
class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000)) {
    sink_->set_pattern("%l %v");
    spdlog::default_logger()->sinks().push_back(sink_);
  }
  // Removes the last sink, which is this one only if none was added after it, so captures must end
  // in reverse order of creation.
  ~LogCapture() { spdlog::default_logger()->sinks().pop_back(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Lines as "<level> <message>".
  std::vector<std::string> lines() const {
    std::vector<std::string> lines = sink_->last_formatted();
    for (std::string& line : lines) {
      while (line.ends_with('\n') || line.ends_with('\r')) line.pop_back();
    }
    return lines;
  }

  bool has_line(const std::string& line) const {
    for (const std::string& text : lines()) {
      if (text == line) return true;
    }
    return false;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

}  // namespace tarnwick::desktop::testing
