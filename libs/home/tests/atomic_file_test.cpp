/*
 * Tests the temporary-file handling behind atomic_replace and write_active_target. A temporary
 * name joins the file name, the process id and a counter, and taken names are skipped for up to
 * kTempNameTries attempts. The tests read the counter with peek_temp_name_counter and create files
 * at the names it will produce next, which forces those collisions. FileSizeLimit makes a write
 * stop part-way, to check that a failure leaves the old file whole and no temporary behind.
 */
#include "tarnwick/home/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "tarnwick/home/shared_config.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::home {
namespace {

using testing::read_file;
using testing::write_file;

// Matches the hidden ".tmp" shape that the temporary names take.
std::vector<std::string> temp_files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.') && name.ends_with(".tmp")) names.push_back(name);
  }
  return names;
}

// Takes the temporary names that the next `count` tries will use.
void occupy_next_temp_names(const std::filesystem::path& file, int count) {
  // Assumes each try uses the next counter value, so the names from next to next+count-1 are the
  // ones tried.
  const std::uint64_t next = peek_temp_name_counter();
  for (int i = 0; i < count; ++i) write_file(temp_path_for(file, next + i), "taken");
}

TEST(AtomicReplace, TempNameCarriesFileNamePidAndCounter) {
  EXPECT_EQ(temp_path_for("/h/config.toml", 7),
            "/h/.config.toml." + std::to_string(::getpid()) + ".7.tmp");
  EXPECT_EQ(temp_path_for("/h/bad\xFF", 0),
            "/h/.config.toml." + std::to_string(::getpid()) + ".0.tmp");
}

TEST(AtomicReplace, ReplacesTheFileAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  const auto path = dir.path() / "settings.toml";
  write_file(path, "old");
  const std::uint64_t before = peek_temp_name_counter();
  ASSERT_TRUE(atomic_replace(path, "new text"));
  EXPECT_EQ(read_file(path), "new text");
  // A first try that succeeds advances the counter by exactly one.
  EXPECT_EQ(peek_temp_name_counter(), before + 1);
  EXPECT_TRUE(temp_files_in(dir.path()).empty());
}

TEST(AtomicReplace, SkipsTakenNamesUpToTheLastTry) {
  testing::TempHome home;
  const auto path = home.path() / "config.toml";
  write_file(path, "keep = \"me\"\n");
  // Only the last of the kTempNameTries names stays free, so the write succeeds on its final try
  // and the squatting files remain.
  occupy_next_temp_names(path, kTempNameTries - 1);
  const std::uint64_t before = peek_temp_name_counter();

  ASSERT_TRUE(write_active_target("global"));
  EXPECT_EQ(peek_temp_name_counter(), before + kTempNameTries);
  // The rewrite puts the header and a newline first, then the entries in key order.
  EXPECT_EQ(read_file(path),
            std::string(kSharedConfigHeader) + "\nkeep = \"me\"\ntarget = \"global\"\n");
  EXPECT_EQ(temp_files_in(home.path()).size(), static_cast<std::size_t>(kTempNameTries - 1));
}

TEST(AtomicReplace, SixteenTakenNamesFailWithAlreadyExists) {
  testing::TempHome home;
  const auto path = home.path() / "config.toml";
  const std::string old_text = "keep = \"me\"\n";
  write_file(path, old_text);
  // With every name taken, the write fails as already_exists / file_exists, the counter still
  // moves by kTempNameTries, and neither the file nor the squatting files are overwritten.
  occupy_next_temp_names(path, kTempNameTries);
  const std::uint64_t before = peek_temp_name_counter();

  const auto result = write_active_target("global");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::already_exists);
  EXPECT_EQ(result.error().code(), std::errc::file_exists);
  EXPECT_EQ(peek_temp_name_counter(), before + kTempNameTries);
  EXPECT_EQ(read_file(path), old_text);
  for (const auto& name : temp_files_in(home.path())) {
    EXPECT_EQ(read_file(home.path() / name), "taken");
  }
}

// Limits the size of files this process writes, so that a write fails part-way (EFBIG).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // Ignoring SIGXFSZ makes an oversized write fail with EFBIG instead of killing the process.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_limit_);
    rlimit limit = old_limit_;
    // Only the soft limit is lowered; the hard limit stays as it was, so raising the soft limit
    // back later is allowed.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_limit_{};
  void (*old_handler_)(int);
};

TEST(AtomicReplace, FailedWriteLeavesTheOldFileWhole) {
  testing::TempHome home;
  const auto path = home.path() / "config.toml";
  // Both this text and the rewritten file (header of 68 bytes plus this note) exceed the 100-byte
  // limit, so the write must stop part-way.
  const std::string old_text = "note = \"" + std::string(500, 'n') + "\"\ntarget = \"local\"\n";
  write_file(path, old_text);

  Result<void> result;
  {
    // The limit is scoped to this block, so the checks and the fixture teardown run without it.
    FileSizeLimit limit(100);
    result = write_active_target("wss://coord.example/ws");
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), std::errc::file_too_large);
  EXPECT_EQ(read_file(path), old_text);
  // The partly written temporary is gone after the failure.
  EXPECT_TRUE(temp_files_in(home.path()).empty());
}

}  // namespace
}  // namespace tarnwick::home
