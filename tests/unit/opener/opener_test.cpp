#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include "shell/opener.h"

namespace shell::opener {
namespace {

namespace fs = std::filesystem;

// A stand-in for xdg-open in a temporary folder. It writes its argument, whether descriptor
// `probe` reached it and its blocked-signal mask, then waits until the file "release" exists and
// exits with the status written in "status".
class FakeHandler : public ::testing::Test {
protected:
  void SetUp() override {
    char name[] = "/tmp/opener-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    program = (folder / "handler").string();
    std::ofstream(program)
        << "#!/bin/sh\n"
           "cd \"$(dirname \"$0\")\"\n"
           "printf '%s' \"$1\" > argument\n"
           "if [ -e /proc/$$/fd/$PROBE ]; then echo yes; else echo no; fi > inherited\n"
           // The shell's own mask, read without a child (it blocks signals while it waits).
           "while read -r line; do case $line in SigBlk:*) echo \"$line\";; esac; done \\\n"
           "  < /proc/$$/status > blocked\n"
           "touch started\n"
           "while [ ! -e release ]; do sleep 0.05; done\n"
           "exit $(cat status)\n";
    fs::permissions(program, fs::perms::owner_all);
    set_status(0);
    // A descriptor the process opened without close-on-exec, as libraries sometimes do.
    probe = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(probe, 3);
    ::setenv("PROBE", std::to_string(probe).c_str(), 1);
  }
  void TearDown() override {
    ::close(probe);
    fs::remove_all(folder);
  }

  void set_status(int status) { std::ofstream(folder / "status") << status; }
  void release() { std::ofstream(folder / "release") << ""; }
  std::string read(const char *name) {
    std::ifstream in(folder / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Iterates the default main context until the outcome arrives or a few seconds have passed.
  void wait_for_outcome() {
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!outcome && g_get_monotonic_time() < deadline)
      g_main_context_iteration(nullptr, FALSE);
  }
  void wait_until_started() {
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!fs::exists(folder / "started") && g_get_monotonic_time() < deadline)
      g_usleep(10000);
  }
  std::function<void(Result<void>)> record() {
    return [this](Result<void> r) { outcome = std::move(r); };
  }

  fs::path folder;
  std::string program;
  int probe = -1;
  std::optional<Result<void>> outcome;
};

TEST_F(FakeHandler, ReturnsAtOnceAndReportsWhenTheHandlerHasEnded) {
  open_with_default_handler("https://example.com/a b?c=1", record(), program);
  wait_until_started();
  ASSERT_TRUE(fs::exists(folder / "started"));
  EXPECT_EQ(read("argument"), "https://example.com/a b?c=1");
  // The handler still runs: nothing is reported yet, however long the loop turns.
  for (int i = 0; i < 20; ++i)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(outcome);

  release();
  wait_for_outcome();
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(*outcome);
}

TEST_F(FakeHandler, AFailureStatusAndAMissingProgramAreErrors) {
  set_status(3);
  release();
  open_with_default_handler("mailto:a@example.com", record(), program);
  wait_for_outcome();
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error().text, "`" + program + "` failed to open `mailto:a@example.com`");

  // A program that cannot be started answers before the call returns.
  outcome.reset();
  open_with_default_handler("https://example.com/", record(), (folder / "missing").string());
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error().text, "No such file or directory (os error 2)");
}

// Started from a thread that blocks every signal (as the runtime's threads do), the handler still
// gets a fresh process's state: the standard descriptors only and no blocked signals.
TEST_F(FakeHandler, TheHandlerGetsOnlyTheStandardDescriptorsAndNoBlockedSignals) {
  release();
  std::thread starter([&] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, nullptr);
    open_with_default_handler("tel:+905551112233", record(), program);
  });
  starter.join();
  wait_for_outcome();
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(*outcome);
  EXPECT_EQ(read("inherited"), "no\n");
  EXPECT_EQ(read("blocked"), "SigBlk:\t0000000000000000\n");
}

// Handlers that never end are bounded: past the limit a target is refused at once, without a new
// process, until one of the running handlers has ended.
TEST_F(FakeHandler, PastTheLimitOfRunningHandlersATargetIsRefusedUntilOneEnds) {
  RunningHandlers running(2);
  std::optional<Result<void>> first, second;
  running.open(
      "https://example.com/1", [&](Result<void> r) { first = std::move(r); }, program);
  running.open(
      "https://example.com/2", [&](Result<void> r) { second = std::move(r); }, program);
  EXPECT_EQ(running.running(), 2u);

  running.open("https://example.com/3", record(), program);
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error().text, "2 handlers are still running");
  EXPECT_EQ(running.running(), 2u);

  release();
  const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while ((!first || !second) && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, FALSE);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(*first && *second);
  EXPECT_EQ(running.running(), 0u);

  // Room again: the next target is handed to the handler.
  outcome.reset();
  running.open("https://example.com/4", record(), program);
  wait_for_outcome();
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(*outcome);
  EXPECT_EQ(read("argument"), "https://example.com/4");
}

// A program that cannot be started does not count against the limit.
TEST_F(FakeHandler, AHandlerThatCannotStartLeavesNoCount) {
  RunningHandlers running(1);
  running.open("https://example.com/", record(), (folder / "missing").string());
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(*outcome);
  EXPECT_EQ(running.running(), 0u);
}

} // namespace
} // namespace shell::opener
