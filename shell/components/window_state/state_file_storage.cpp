// Reading and writing the state file on disk.

#include "shell/components/window_state/atomic_file.h"
#include "shell/log.h"
#include "shell/window_state/state_file.h"

namespace shell::window_state {

// A read failure, such as a missing, oversized or non-regular file, is returned before any
// parsing.
Result<StateTable> read_state_file(const std::filesystem::path &file) {
  auto text = read_regular_file(file, max_state_file_bytes);
  if (!text)
    return text.error();
  return parse_state_file(*text);
}

// A file the user cannot write is left alone and counts as success, with a log line. The printed
// size is checked against the same limit read_state_file uses, so a file written here is not too
// large to read back.
Result<void> write_state_file(const std::filesystem::path &file, const StateTable &table) {
  if (denies_writing(file)) {
    log::target("shell")->info("the window-state file {} is read-only; it is left as it is", file.string());
    return {};
  }
  const std::string text = print_state_file(table);
  if (text.size() > max_state_file_bytes)
    return make_error("the window state (" + std::to_string(text.size()) + " bytes) is larger than " +
                      std::to_string(max_state_file_bytes) + " bytes, too large to be read back; " +
                      file.string() + " is left as it is");
  return replace_file_atomically(file, text);
}

} // namespace shell::window_state
