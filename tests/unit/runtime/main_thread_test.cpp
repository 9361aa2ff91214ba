#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <glib.h>

#include "shell/main_thread.h"

namespace shell {
namespace {

// Iterates the default main context on this thread until `done` or a few seconds have passed.
void iterate_until(const std::atomic<bool> &done) {
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, FALSE);
}

TEST(RunOnMainThread, OnTheMainThreadItRunsAtOnce) {
  bool ran = false;
  run_on_main_thread(std::this_thread::get_id(), [&] { ran = true; });
  EXPECT_TRUE(ran);
}

// No loop runs on the main thread (as before the loop starts or while the process exits): a worker's
// call must wait for the main thread instead of running the work itself.
TEST(RunOnMainThread, FromAWorkerItWaitsForTheMainThreadEvenWithoutALoop) {
  const std::thread::id main = std::this_thread::get_id();
  std::atomic<bool> ran{false};
  std::thread::id ran_on;
  std::thread worker([&] {
    run_on_main_thread(main, [&] {
      ran_on = std::this_thread::get_id();
      ran = true;
    });
  });
  worker.join();
  EXPECT_FALSE(ran);

  iterate_until(ran);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran_on, main);
}

} // namespace
} // namespace shell
