/*
 * Owns workers_ and blocking_, sized by the constructor. stop only signals both, while shutdown,
 * which the destructor also runs, signals them, waits until own_threads_ counts no running
 * threads, then joins both. sleep suspends the calling coroutine on a steady timer.
 */
#include "shell/runtime.h"

namespace shell {

Runtime::Runtime(std::size_t workers, std::size_t blocking) : workers_(workers), blocking_(blocking) {}

Runtime::~Runtime() {
  shutdown();
}

asio::awaitable<void> Runtime::sleep(std::chrono::steady_clock::duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

void Runtime::stop() {
  workers_.stop();
  blocking_.stop();
}

void Runtime::shutdown() {
  workers_.stop();
  blocking_.stop();
  {
    std::unique_lock lock(own_threads_->mutex);
    own_threads_->ended.wait(lock, [this] { return own_threads_->running == 0; });
  }
  workers_.join();
  blocking_.join();
}

} // namespace shell
