#pragma once
// The asynchronous runtime: worker threads for tasks, a separate blocking pool, timers.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

namespace shell {

class Runtime {
public:
  explicit Runtime(std::size_t workers = 2, std::size_t blocking = 4);
  ~Runtime();
  Runtime(const Runtime &) = delete;
  Runtime &operator=(const Runtime &) = delete;

  asio::thread_pool::executor_type executor() { return workers_.get_executor(); }

  // Starts a detached task on the workers; nobody waits for it.
  void spawn(asio::awaitable<void> task) { asio::co_spawn(workers_, std::move(task), asio::detached); }

  // Runs fn on the blocking pool and resumes the awaiting task on a worker with its result; an
  // exception thrown by fn is rethrown in the task. A plain function, not a coroutine: the
  // callable travels as an initiation argument, never as a temporary of a co_await expression.
  template <class T> asio::awaitable<T> blocking(std::function<T()> fn) {
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, T)>(
        [&pool = blocking_](auto handler, std::function<T()> work) {
          asio::post(pool, run_then_resume(std::move(work), std::move(handler)));
        },
        asio::use_awaitable, std::move(fn));
  }

  // As blocking(), but fn runs on a thread of its own: for short blocking work that must never
  // wait behind other work however often it is started (a thread each, ending with its work;
  // the blocking pool when no thread can be started). shutdown() waits for these threads.
  template <class T> asio::awaitable<T> on_own_thread(std::function<T()> fn) {
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, T)>(
        [self = this](auto handler, std::function<T()> work) {
          self->start_own_thread(run_then_resume(std::move(work), std::move(handler)));
        },
        asio::use_awaitable, std::move(fn));
  }

  // A timed wait; holds no thread.
  asio::awaitable<void> sleep(std::chrono::steady_clock::duration d);

  // Stops accepting work and joins the threads.
  void shutdown();
  // Stops the threads' work without waiting for tasks that are still running.
  void stop();

private:
  // Work that runs `work` and then resumes the awaiting task, through `handler`, on its own
  // executor with the value or the exception.
  template <class T, class Handler> static auto run_then_resume(std::function<T()> work, Handler handler) {
    return [work = std::move(work), handler = std::move(handler)]() mutable {
      std::exception_ptr error;
      T value{};
      try {
        // The callable and its captures are gone before the task resumes.
        auto run = std::move(work);
        value = run();
      } catch (...) {
        error = std::current_exception();
      }
      auto ex = asio::get_associated_executor(handler);
      asio::post(ex, [handler = std::move(handler), error, value = std::move(value)]() mutable {
        std::move(handler)(error, std::move(value));
      });
    };
  }

  // The threads started by on_own_thread() that are still running.
  struct OwnThreads {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = 0;
  };

  // Runs work on a new thread, or on the blocking pool when no thread can be started.
  template <class Work> void start_own_thread(Work work) {
    auto shared = std::make_shared<Work>(std::move(work));
    std::shared_ptr<OwnThreads> threads = own_threads_;
    {
      std::lock_guard lock(threads->mutex);
      ++threads->running;
    }
    try {
      std::thread([threads, shared] {
        {
          auto run = std::move(*shared);
          run();
        }
        std::lock_guard lock(threads->mutex);
        --threads->running;
        threads->ended.notify_all();
      }).detach();
    } catch (const std::system_error &) {
      {
        std::lock_guard lock(threads->mutex);
        --threads->running;
      }
      asio::post(blocking_, [shared] {
        auto run = std::move(*shared);
        run();
      });
    }
  }

  asio::thread_pool workers_;
  asio::thread_pool blocking_;
  std::shared_ptr<OwnThreads> own_threads_ = std::make_shared<OwnThreads>();
};

// Awaits a value delivered through a callback, possibly from another thread; the task resumes on
// its own executor. `start` receives a function to call exactly once with the value.
template <class T> asio::awaitable<T> await_callback(std::function<void(std::function<void(T)>)> start) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(T)>(
      [](auto handler, std::function<void(std::function<void(T)>)> begin) {
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        begin([shared](T value) {
          auto ex = asio::get_associated_executor(*shared);
          asio::post(ex,
                     [shared, value = std::move(value)]() mutable { std::move (*shared)(std::move(value)); });
        });
      },
      asio::use_awaitable, std::move(start));
}

} // namespace shell
