/*
 * Replaces a file's content by writing a new hidden temporary file beside it, flushing that file,
 * renaming it over the target and then flushing the folder. A process-wide atomic counter,
 * together with the process id, gives each try its own name. O_EXCL refuses a name that already
 * exists, and the next counter value is tried, up to kTempNameTries tries. If writing, flushing or
 * renaming fails, the temporary file is removed and the error is returned.
 */
#include "tarnwick/home/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

#include "tarnwick/home/file_io.hpp"
#include "tarnwick/home/utf8.hpp"

namespace tarnwick::home {

namespace {

// Shared by every replace in the process, so that no two tries share a name.
std::atomic<std::uint64_t> temp_name_counter{0};

// Falls back to "config.toml" when the path has no file name or the name is not valid UTF-8.
std::string own_file_name(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  return !name.empty() && is_valid_utf8(name) ? name : "config.toml";
}

// Opens a temporary name that did not exist before, trying new counter values while names
// are taken.
Result<std::pair<FileHandle, std::filesystem::path>> create_temp_file(
    const std::filesystem::path& file) {
  std::optional<Error> last_taken;
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    std::filesystem::path temp = temp_path_for(file, temp_name_counter.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair{FileHandle(fd), std::move(temp)};
    Error error = Error::from_errno(errno);
    // Only a taken name is retried; any other error, such as a missing folder or denied access,
    // ends the loop at once.
    if (error.kind() != ErrorKind::already_exists) return std::unexpected(std::move(error));
    last_taken = std::move(error);
  }
  return std::unexpected(std::move(*last_taken));
}

Result<void> write_and_rename(FileHandle temp, const std::filesystem::path& temp_path,
                              const std::filesystem::path& file, std::string_view text) {
  if (auto written = write_all(temp, text); !written) return written;
  // The data must reach the disk before the rename, so that the name never points at a partly
  // written file after a crash.
  if (auto synced = sync_and_close(std::move(temp)); !synced) return synced;
  if (::rename(temp_path.c_str(), file.c_str()) != 0) {
    return std::unexpected(Error::from_errno(errno));
  }
  return {};
}

// The rename is durable only once the folder's entry list is on disk too. Best effort.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) (void)sync_and_close(FileHandle(fd));
}

}  // namespace

std::filesystem::path temp_path_for(const std::filesystem::path& file, std::uint64_t counter) {
  return file.parent_path() / ("." + own_file_name(file) + "." + std::to_string(::getpid()) + "." +
                               std::to_string(counter) + ".tmp");
}

std::uint64_t peek_temp_name_counter() { return temp_name_counter.load(); }

Result<void> atomic_replace(const std::filesystem::path& file, std::string_view text) {
  auto temp = create_temp_file(file);
  if (!temp) return std::unexpected(std::move(temp).error());
  auto& [handle, temp_path] = *temp;
  if (auto replaced = write_and_rename(std::move(handle), temp_path, file, text); !replaced) {
    std::error_code ignored;
    std::filesystem::remove(temp_path, ignored);
    return replaced;
  }
  sync_folder(file.parent_path());
  return {};
}

}  // namespace tarnwick::home
