#pragma once
// The window-state file: a JSON object of records keyed by window label.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/result.h"
#include "shell/window_state/state_record.h"

namespace shell::window_state {

// Accepts a top object whose members are records, each an object with all ten members in any order
// (other members skipped) or an array of the ten values in member order; a later duplicate label wins.
// Anything else fails: a missing or repeated member, a value of the wrong kind or out of range, a
// fraction or exponent, a byte-order mark, text after the top object other than whitespace.
Result<StateTable> parse_state_file(std::string_view text);

// Two-space indentation, ": " after names, members of a record in fixed order, "{}" when empty,
// no line break at the end.
std::string print_state_file(const StateTable &table);

// The largest file that is read, and so the largest that is written: a table read from a compact
// file prints several times as large.
constexpr std::size_t max_state_file_bytes = 8 * 1024 * 1024;

// Reads and parses the file.
Result<StateTable> read_state_file(const std::filesystem::path &file);

// Writes the printed table to a temporary file in the same folder, flushes it to disk and renames
// it over `file`, so a failure leaves the previous file as it was. The folder must exist. A printed
// table too large to be read back fails and leaves the file as it was. A file that its permission
// bits keep this user from writing is one that the user pinned: it is left as it is, which is logged,
// and the write succeeds.
Result<void> write_state_file(const std::filesystem::path &file, const StateTable &table);

} // namespace shell::window_state
