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
  workers_.join();
  blocking_.join();
}

} // namespace shell
