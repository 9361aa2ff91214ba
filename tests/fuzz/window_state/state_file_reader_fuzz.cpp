// Any input either fails to parse or gives a table that survives a write and a read unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/window_state/state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace shell::window_state;
  auto table = parse_state_file(std::string_view(reinterpret_cast<const char *>(data), size));
  if (!table)
    return 0;
  auto again = parse_state_file(print_state_file(*table));
  if (!again || *again != *table)
    std::abort();
  return 0;
}
