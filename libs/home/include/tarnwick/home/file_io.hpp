#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tarnwick/base/error.hpp"

namespace tarnwick::home {

// An open file descriptor, closed when the handle goes away.
class FileHandle {
 public:
  explicit FileHandle(int fd) noexcept : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int get() const { return fd_; }
  int release() noexcept;

 private:
  int fd_;
};

// Flushes the file's data to disk and closes it whatever the flush gave; the flush's failure
// is the result.
Result<void> sync_and_close(FileHandle file);

// Writes all of `text` at the file's current position.
Result<void> write_all(const FileHandle& file, std::string_view text);

// The whole file as text. Content that is not valid UTF-8 fails with
// std::errc::illegal_byte_sequence.
Result<std::string> read_text_file(const std::filesystem::path& path);

// Creates or truncates the file and writes `text` in place (no temporary file, no flush).
Result<void> write_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace tarnwick::home
