/*
 * Provides POSIX file helpers. FileHandle owns a descriptor and closes it when destroyed.
 * open_file adds O_CLOEXEC and turns failures into errors from errno. The read and write loops run
 * until every byte has moved, retrying calls that a signal interrupted.
 */
#include "tarnwick/home/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "tarnwick/home/utf8.hpp"

namespace tarnwick::home {

namespace {

std::unexpected<Error> last_os_error() { return std::unexpected(Error::from_errno(errno)); }

Result<FileHandle> open_file(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return last_os_error();
  return FileHandle(fd);
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    // The old descriptor moves into a temporary handle, which closes it when this block ends.
    FileHandle old(fd_);
    fd_ = other.release();
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

int FileHandle::release() noexcept { return std::exchange(fd_, -1); }

Result<void> sync_and_close(FileHandle file) {
  // Releasing the descriptor first keeps the handle's destructor from closing it a second time.
  const int fd = file.release();
  const int flushed = ::fsync(fd);
  // errno is saved here because close may overwrite it.
  const int flush_errno = errno;
  ::close(fd);
  if (flushed != 0) return std::unexpected(Error::from_errno(flush_errno));
  return {};
}

Result<void> write_all(const FileHandle& file, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(file.get(), text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    // A short write leaves the rest of the text for the next pass.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  auto file = open_file(path, O_RDONLY);
  if (!file) return std::unexpected(std::move(file).error());
  std::string text;
  std::array<char, 8192> buffer;
  for (;;) {
    const ssize_t got = ::read(file->get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (got == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  // The whole text is checked at once, so a character split between two buffer reads is still
  // judged whole.
  if (!is_valid_utf8(text)) {
    return std::unexpected(Error::system(std::make_error_code(std::errc::illegal_byte_sequence),
                                         "file content is not valid UTF-8"));
  }
  return text;
}

Result<void> write_text_file(const std::filesystem::path& path, std::string_view text) {
  auto file = open_file(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (!file) return std::unexpected(std::move(file).error());
  return write_all(*file, text);
}

}  // namespace tarnwick::home
