/*
 * Tests the coroutine runtime's ways of leaving the task: blocking work on a pool, work on its own
 * thread, callbacks completed from a foreign thread, and timed sleeps. Each test runs its
 * coroutine through run_task. run_task spawns it and waits up to twenty seconds for it to finish.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "shell/runtime.h"

namespace shell {
namespace {

// Runs a task on the runtime and waits for it to finish.
template <class Fn> void run_task(Runtime &rt, Fn body) {
  // The coroutine sets this promise only after body completes, so an exception from body leaves it
  // unset and the assertion fails after twenty seconds.
  std::promise<void> done;
  rt.spawn([](Fn body, std::promise<void> &done) -> asio::awaitable<void> {
    co_await body();
    done.set_value();
  }(std::move(body), done));
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

TEST(Runtime, BlockingWorkOwnsItsCapturesAndReturnsTheValue) {
  Runtime rt;
  auto owned = std::make_shared<int>(41);
  std::weak_ptr<int> watch = owned;
  int result = 0;
  std::thread::id blocking_thread, resumed_thread;
  run_task(rt, [&]() -> asio::awaitable<void> {
    // The shared_ptr is moved into the work, so the work object is its only owner; watch expiring
    // afterwards shows the work was destroyed once the value came back.
    std::function<int()> work = [owned = std::move(owned), &blocking_thread] {
      blocking_thread = std::this_thread::get_id();
      return *owned + 1;
    };
    result = co_await rt.blocking(std::move(work));
    resumed_thread = std::this_thread::get_id();
  });
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(watch.expired()); // released exactly once, after the work
  // The work must not run on the thread where the task resumes.
  EXPECT_NE(blocking_thread, resumed_thread);
}

TEST(Runtime, WorkThatThrowsRethrowsInTheTask) {
  Runtime rt;
  using Way = asio::awaitable<int> (Runtime::*)(std::function<int()>);
  // Member pointers run the same throwing work through both ways; each must rethrow the exception
  // in the awaiting task with its type and message.
  for (Way way : {&Runtime::blocking<int>, &Runtime::on_own_thread<int>}) {
    std::string caught;
    run_task(rt, [&]() -> asio::awaitable<void> {
      std::function<int()> work = []() -> int { throw std::runtime_error("probe failed"); };
      try {
        co_await (rt.*way)(std::move(work));
      } catch (const std::runtime_error &e) {
        caught = e.what();
      }
    });
    EXPECT_EQ(caught, "probe failed");
  }
}

TEST(Runtime, CallbackFromAnotherThreadResumesTheTask) {
  Runtime rt;
  std::string answer;
  std::thread other;
  run_task(rt, [&]() -> asio::awaitable<void> {
    // The completion is copied into a new thread, so the task resumes from a call made off the
    // runtime's threads; that thread is joined after run_task, since it may still be unwinding.
    std::function<void(std::function<void(std::string)>)> start = [&](std::function<void(std::string)> done) {
      other = std::thread([done] { done("yes"); });
    };
    answer = co_await await_callback<std::string>(std::move(start));
  });
  other.join();
  EXPECT_EQ(answer, "yes");
}

TEST(Runtime, OwnThreadWorkNeverWaitsBehindAFullBlockingPool) {
  // Per the comment below, the pool has two blocking threads; the hung work fills both, and
  // on_own_thread must still return.
  Runtime rt(1, 2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Both blocking threads hang, as probes towards a host that swallows connections do.
  for (int i = 0; i < 2; ++i)
    rt.spawn([](Runtime &rt, std::shared_future<void> released) -> asio::awaitable<void> {
      std::function<int()> hang = [released] {
        released.wait();
        return 0;
      };
      co_await rt.blocking(std::move(hang));
    }(rt, released));
  int result = 0;
  std::thread::id own_thread, resumed_thread;
  run_task(rt, [&]() -> asio::awaitable<void> {
    std::function<int()> work = [&own_thread] {
      own_thread = std::this_thread::get_id();
      return 7;
    };
    result = co_await rt.on_own_thread(std::move(work));
    resumed_thread = std::this_thread::get_id();
  });
  // Releasing the hung work lets its threads end before rt is destroyed at the end of the test.
  release.set_value();
  EXPECT_EQ(result, 7);
  EXPECT_NE(own_thread, resumed_thread);
}

TEST(Runtime, SleepWaits) {
  Runtime rt;
  // Measured on the steady clock from before the spawn, so the elapsed time covers the whole
  // sleep.
  auto begin = std::chrono::steady_clock::now();
  run_task(rt, [&]() -> asio::awaitable<void> { co_await rt.sleep(std::chrono::milliseconds(20)); });
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(20));
}

} // namespace
} // namespace shell
