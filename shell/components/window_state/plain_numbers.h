#pragma once
// nlohmann-json converts every number it reads and fails the whole parse on one beyond the range of
// a double (1e400, a 401-digit integer), although such a value may stand in a member that the
// state file's reader skips.

#include <string>
#include <string_view>

namespace shell::window_state {

// `text` with every JSON number that no record member can take (one with a fraction or an exponent,
// or an integer of more digits than any 64-bit one) written as the fraction 0.5, without converting
// it: such a number is skipped where the member is unknown and refused where an integer is wanted,
// as before. Strings and everything that is not a valid number are left as they are, so text that
// is not JSON stays not JSON.
std::string with_plain_numbers(std::string_view text);

} // namespace shell::window_state
