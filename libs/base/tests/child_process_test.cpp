#include "tarnwick/base/child_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tarnwick/base/testing/refused_calls.hpp"

namespace tarnwick {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

ChildProcess shell(const std::string& script,
                   const std::vector<std::pair<std::string, std::string>>& extra_env = {}) {
  auto child = ChildProcess::spawn("/bin/sh", {"-c", script}, extra_env);
  if (!child) throw std::runtime_error("spawn /bin/sh: " + child.error().text());
  return std::move(*child);
}

// Runs `task` on a fresh one-thread io_context and gives its result.
template <class T>
T run(asio::awaitable<T> task) {
  asio::io_context ctx;
  auto result = asio::co_spawn(ctx, std::move(task), asio::use_future);
  ctx.run();
  return result.get();
}

bool process_exists(std::uint32_t pid) {
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

class ChildProcessFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "child-process-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write_file(const std::string& name, const std::string& content,
                         std::filesystem::perms perms) {
    const auto path = dir_ / name;
    std::ofstream(path) << content;
    std::filesystem::permissions(path, perms);
    return path.string();
  }

  std::string read_file(const std::string& name) {
    std::stringstream content;
    content << std::ifstream(dir_ / name).rdbuf();
    return content.str();
  }

  std::filesystem::path dir_;
};

TEST_F(ChildProcessFiles, StartFailureIsTheSystemsError) {
  using std::filesystem::perms;
  const struct {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    int expected_errno;
  } cases[] = {
      {"/nonexistent/folder/tool", {}, {}, ENOENT},
      {"tarnwick-test-no-such-program", {}, {}, ENOENT},
      {write_file("plain", "echo hi\n", perms::owner_read | perms::owner_write), {}, {}, EACCES},
      {write_file("garbage",
                  "\x7f"
                  "ELF garbage",
                  perms::owner_all),
       {},
       {},
       ENOEXEC},
      {dir_.string(), {}, {}, EACCES},
      {"/bin/sh", {std::string("-c\0true", 7)}, {}, EINVAL},
      {"/bin/sh", {"-c", "true"}, {{"A=B", "1"}}, EINVAL},
      {"/bin/sh", {"-c", "true"}, {{"", "1"}}, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const auto child = ChildProcess::spawn(c.program, c.args, c.env);
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().kind(), ErrorKind::system);
    EXPECT_EQ(child.error().code(), std::error_code(c.expected_errno, std::system_category()));
    EXPECT_EQ(child.error().text(), std::strerror(c.expected_errno));
  }
}

TEST(ChildProcess, WaitGivesExitStatusOr128PlusSignal) {
  const struct {
    std::string script;
    int exit_code;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + SIGTERM},
      {"kill -KILL $$", 128 + SIGKILL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto child = shell(c.script);
    const auto code = run(child.wait());
    ASSERT_TRUE(code) << code.error().text();
    EXPECT_EQ(*code, c.exit_code);
  }
}

TEST(ChildProcess, ChildGetsParentEnvironmentWithExtraVariablesReplacingSameNames) {
  // A longer name that begins with a replaced one must stay untouched.
  ASSERT_EQ(setenv("TARNWICK_TEST_REPLACED_LONGER", "kept", 1), 0);
  ASSERT_EQ(setenv("TARNWICK_TEST_REPLACED", "parent", 1), 0);
  auto child = shell(
      R"sh([ "$TARNWICK_TEST_REPLACED_LONGER" = kept ] || exit 11
         [ "$TARNWICK_TEST_REPLACED" = extra ] || exit 12
         [ "$TARNWICK_TEST_NEW" = "two words=x" ] || exit 13
         raw="$(tr '\0' '\n' < /proc/$$/environ | grep '^TARNWICK_TEST_REPLACED=')"
         [ "$raw" = TARNWICK_TEST_REPLACED=extra ] || exit 14)sh",
      {{"TARNWICK_TEST_REPLACED", "first"},
       {"TARNWICK_TEST_NEW", "two words=x"},
       {"TARNWICK_TEST_REPLACED", "extra"}});
  unsetenv("TARNWICK_TEST_REPLACED_LONGER");
  unsetenv("TARNWICK_TEST_REPLACED");
  EXPECT_EQ(run(child.wait()), 0);
}

TEST(ChildProcess, TryWaitAnswersWithoutWaitingAndKeepsTheCollectedCode) {
  auto running = shell("exec sleep 30");
  const auto pid = running.id();
  ASSERT_TRUE(pid);
  EXPECT_EQ(running.try_wait().value(), std::nullopt);
  EXPECT_EQ(running.id(), pid);

  auto ending = shell("exit 7");
  Result<std::optional<int>> status = std::nullopt;
  for (const auto give_up = Clock::now() + 10s; Clock::now() < give_up;
       std::this_thread::sleep_for(10ms)) {
    status = ending.try_wait();
    if (!status || *status) break;
  }
  EXPECT_EQ(status.value(), 7);
  EXPECT_EQ(ending.id(), std::nullopt);
  EXPECT_EQ(ending.try_wait().value(), 7);
  EXPECT_EQ(run(ending.wait()), 7);
}

TEST(ChildProcess, WaitUntilGivesNothingAtTheDeadlineButReturnsEarlyWhenTheChildEnds) {
  auto sleeper = shell("exec sleep 30");
  const auto start = Clock::now();
  EXPECT_EQ(run(sleeper.wait_until(start + 300ms)).value(), std::nullopt);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 5s);
  EXPECT_EQ(sleeper.try_wait().value(), std::nullopt);

  auto quick = shell("sleep 0.2; exit 4");
  const auto quick_start = Clock::now();
  EXPECT_EQ(run(quick.wait_until(quick_start + 20s)).value(), 4);
  EXPECT_LT(Clock::now() - quick_start, 10s);
}

TEST(ChildProcess, KillEndsTheChildWithSigkill) {
  auto child = shell("trap '' TERM INT HUP; sleep 30");
  ASSERT_TRUE(child.kill());
  EXPECT_EQ(run(child.wait()), 128 + SIGKILL);
  EXPECT_TRUE(child.kill()) << "killing a collected child is a no-op";

  // Ended but not yet collected: the kill succeeds and leaves the exit code alone.
  auto ended = shell("exit 6");
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(ended.id().value()), &info, WEXITED | WNOWAIT), 0);
  EXPECT_TRUE(ended.kill());
  EXPECT_EQ(run(ended.wait()), 6);
}

TEST(ChildProcess, DroppingOrReplacingARunningChildKillsAndReapsIt) {
  std::uint32_t dropped_pid = 0;
  {
    auto child = shell("exec sleep 30");
    dropped_pid = child.id().value();
    ASSERT_TRUE(process_exists(dropped_pid));
  }
  // A zombie would still answer kill(pid, 0); ESRCH means killed and reaped.
  EXPECT_FALSE(process_exists(dropped_pid));

  auto holder = shell("exec sleep 30");
  const auto replaced_pid = holder.id().value();
  holder = shell("exit 0");
  EXPECT_FALSE(process_exists(replaced_pid));
}

TEST(ChildProcess, WaitDoesNotBlockItsThread) {
  asio::io_context ctx;  // one thread: a blocking wait would stop the timer
  int ticks = 0;
  bool child_done = false;
  auto child = shell("sleep 1");
  asio::co_spawn(
      ctx,
      [&]() -> asio::awaitable<void> {
        EXPECT_EQ(co_await child.wait(), 0);
        child_done = true;
      },
      asio::detached);
  asio::co_spawn(
      ctx,
      [&]() -> asio::awaitable<void> {
        asio::steady_timer timer(ctx);
        while (!child_done) {
          timer.expires_after(50ms);
          co_await timer.async_wait(asio::use_awaitable);
          ++ticks;
        }
      },
      asio::detached);
  ctx.run();
  EXPECT_TRUE(child_done);
  EXPECT_GE(ticks, 5);  // about 20 on an idle machine; a blocking wait gives none
}

// The spawning thread's blocked signals and an ignored SIGPIPE must not reach the child, or it
// could not be stopped or piped normally.
TEST_F(ChildProcessFiles, ChildStartsWithDefaultSignalHandling) {
  const auto previous_pipe = signal(SIGPIPE, SIG_IGN);
  Result<int> status = std::unexpected(Error::invalid_input("not run"));
  std::thread spawner([&] {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    // sed reads its own status, so no shell can tidy the mask up in between.
    auto child = ChildProcess::spawn(
        "sed", {"-En", "/^Sig(Blk|Ign):/w " + (dir_ / "signals").string(), "/proc/self/status"});
    if (child) status = run(child->wait());
  });
  spawner.join();
  signal(SIGPIPE, previous_pipe);
  ASSERT_EQ(status, 0);

  std::istringstream lines(read_file("signals"));
  std::string blocked_label, blocked, ignored_label, ignored;
  lines >> blocked_label >> blocked >> ignored_label >> ignored;
  EXPECT_EQ(blocked_label, "SigBlk:");
  EXPECT_EQ(std::stoull(blocked, nullptr, 16), 0u);
  EXPECT_EQ(ignored_label, "SigIgn:");
  EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u);
}

// 0 when a child starts, is waited for and holds none of the descriptors this process opened
// without close-on-exec; else which step failed.
int child_start_without_inherited_descriptors() {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return 2;  // deliberately without O_CLOEXEC
  auto child = ChildProcess::spawn(
      "/bin/sh",
      {"-c", "for fd in " + std::to_string(pipe_ends[0]) + " " + std::to_string(pipe_ends[1]) +
                 "; do [ -e /proc/$$/fd/$fd ] && exit 1; done; exit 0"});
  if (!child) return 3;
  const auto ended = run(child->wait());
  if (!ended) return 4;
  return *ended == 0 ? 0 : 6;
}

// Descriptors that some library opened without close-on-exec (Asio's sockets, for one) must not
// reach the child: it would keep connections and listeners of the app open.
TEST(ChildProcess, ChildGetsOnlyTheStandardStreams) {
  EXPECT_EQ(child_start_without_inherited_descriptors(), 0);
}

struct OlderSystem {
  std::string name;
  std::vector<older_systems::Refusal> refusals;
  friend void PrintTo(const OlderSystem& system, std::ostream* out) { *out << system.name; }
};

class ChildProcessWithoutCloseRange : public testing::TestWithParam<OlderSystem> {};

// Kernels before 5.11 refuse close_range's close-on-exec flag, before 5.9 the call itself, before
// 5.10 every pidfd flag; seccomp filters that do not list a call refuse it too. Without /proc the
// descriptors are marked one by one.
TEST_P(ChildProcessWithoutCloseRange, ChildStillGetsOnlyTheStandardStreams) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a fork of this one
  const auto& refusals = GetParam().refusals;
  EXPECT_EXIT(
      {
        // The filter stays with the process: it ends at once, without the exit handlers.
        if (!older_systems::refuse_calls(refusals)) _exit(5);
        _exit(child_start_without_inherited_descriptors());
      },
      testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ChildProcessWithoutCloseRange,
    testing::Values(
        OlderSystem{"Linux5_4", older_systems::linux_5_4_refusals()},
        OlderSystem{"Linux5_10", {{SYS_close_range, EINVAL, older_systems::Refused::with_flags}}},
        OlderSystem{"SeccompWithoutProc", {{SYS_close_range, EPERM}, {SYS_getdents64, EPERM}}}),
    [](const auto& info) { return info.param.name; });

// The kernel's parent-death signal, which also ends the children of an app that is killed: it
// follows the thread that started the child.
TEST(ChildProcess, ChildIsAskedToStopWhenItsStartingThreadEnds) {
  std::optional<ChildProcess> child;
  std::thread starter([&] {
    auto started = ChildProcess::spawn("sleep", {"30"});
    if (started) child = std::move(*started);
  });
  starter.join();
  ASSERT_TRUE(child);
  EXPECT_EQ(run(child->wait()), 128 + SIGTERM);
}

// The switch reaches the child from another thread, and nothing once the child has been reaped.
TEST(ChildProcess, KillSwitchEndsTheChildAndIsHarmlessAfterwards) {
  auto child = shell("sleep 30");
  auto kill_switch = child.kill_switch();
  ASSERT_TRUE(kill_switch);
  std::thread([&] { kill_switch->fire(); }).join();
  EXPECT_EQ(run(child.wait()), 128 + SIGKILL);
  kill_switch->fire();
  EXPECT_FALSE(child.kill_switch());
}

TEST(ChildProcess, BareProgramNameIsLookedUpOnPath) {
  auto child = ChildProcess::spawn("sh", {"-c", "exit 5"});
  ASSERT_TRUE(child) << child.error().text();
  EXPECT_EQ(run(child->wait()), 5);
}

}  // namespace
}  // namespace tarnwick
