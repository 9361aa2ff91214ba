// Reading and writing the state file on disk.

#include "shell/components/window_state/atomic_file.h"
#include "shell/window_state/state_file.h"

namespace shell::window_state {

Result<StateTable> read_state_file(const std::filesystem::path &file) {
  constexpr std::size_t max_file_bytes = 1024 * 1024;
  auto text = read_regular_file(file, max_file_bytes);
  if (!text)
    return text.error();
  return parse_state_file(*text);
}

Result<void> write_state_file(const std::filesystem::path &file, const StateTable &table) {
  return replace_file_atomically(file, print_state_file(table));
}

} // namespace shell::window_state
