// A writer of the shared settings file killed at any moment leaves the old file or the new one
// whole, and nothing that stops a later write.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "tarnwick/home/config_map.hpp"
#include "tarnwick/home/shared_config.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::home {
namespace {

constexpr int kKills = 200;
const std::string kTargets[] = {"wss://a.example/ws", "https://b.example/api"};

std::string file_with_target(const std::string& target) {
  return format_config_text(kSharedConfigHeader,
                            {{"global_url", "wss://g.example/ws"}, {"target", target}});
}

// Writes the two targets in turn until killed; one byte on `done_fd` after each write.
[[noreturn]] void write_forever(int done_fd) {
  for (unsigned i = 0;; ++i) {
    if (!write_active_target(kTargets[i % 2])) _exit(1);
    const char byte = 1;
    if (::write(done_fd, &byte, 1) != 1) _exit(1);
  }
}

// Waits until the writer has finished a first write, so that the kill lands inside the loop.
bool first_write_done(int done_fd) {
  pollfd poll_fd{.fd = done_fd, .events = POLLIN, .revents = 0};
  return ::poll(&poll_fd, 1, 10'000) == 1 && (poll_fd.revents & POLLIN) != 0;
}

bool is_temp_name(const std::string& name) {
  return name.starts_with(".config.toml.") && name.ends_with(".tmp");
}

TEST(SharedConfigCrashSafety, KilledWriterLeavesAWholeFileAndLaterWritesWork) {
  testing::TempHome home;
  const auto file = shared_config_path();
  testing::write_file(file, file_with_target(kTargets[0]));
  const std::set<std::string> whole_files = {file_with_target(kTargets[0]),
                                             file_with_target(kTargets[1])};

  std::mt19937 random(20240611);  // fixed, so that a failure repeats
  std::uniform_int_distribution<int> delay_us(0, 3000);
  for (int kill_count = 0; kill_count < kKills; ++kill_count) {
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t writer = ::fork();
    ASSERT_NE(writer, -1);
    if (writer == 0) {
      ::close(done[0]);
      write_forever(done[1]);
    }
    ::close(done[1]);
    const bool started = first_write_done(done[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ::close(done[0]);
    ASSERT_TRUE(started) << "the writer failed before its first write";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped early";

    const std::string text = testing::read_file(file);
    ASSERT_TRUE(whole_files.contains(text)) << "after kill " << kill_count << ":\n" << text;
  }

  // Whatever a killed writer left beside the file is one of its temporary files.
  int leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
    const std::string name = entry.path().filename().string();
    if (name == "config.toml") continue;
    EXPECT_TRUE(is_temp_name(name)) << name;
    ++leftovers;
  }
  RecordProperty("leftover_temp_files", leftovers);

  ASSERT_TRUE(write_active_target("global").has_value());
  EXPECT_EQ(testing::read_file(file), file_with_target("global"));
  EXPECT_EQ(active_target().value(), "global");
}

}  // namespace
}  // namespace tarnwick::home
