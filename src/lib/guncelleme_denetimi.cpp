#include "lib/guncelleme_denetimi.h"

namespace kovrem {

asio::awaitable<void> arka_planda_denetle(shell::App) {
  co_return;
}

asio::awaitable<void> menuden_denetle(shell::App) {
  co_return;
}

asio::awaitable<void> sayfadan_denetle(shell::App) {
  co_return;
}

} // namespace kovrem
