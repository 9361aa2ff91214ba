#pragma once
// The remembered state of one window, the table of them keyed by label, and the kinds of state.

#include <cstdint>
#include <map>
#include <string>

namespace shell::window_state {

struct WindowStateRecord {
  std::uint32_t width = 0; // inner size, physical pixels
  std::uint32_t height = 0;
  std::int32_t x = 0; // outer position, physical pixels
  std::int32_t y = 0;
  std::int32_t prev_x = 0; // "x" and "y" before the last recorded move
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  // A default record stands for a window of which nothing is known yet.
  bool is_default() const { return *this == WindowStateRecord{}; }

  friend bool operator==(const WindowStateRecord &, const WindowStateRecord &) = default;
};

using StateTable = std::map<std::string, WindowStateRecord>;

enum class StateFlag : std::uint32_t {
  size = 1,
  position = 2,
  maximized = 4,
  visible = 8,
  decorated = 16,
  fullscreen = 32,
};

// Which kinds of state are restored, followed and saved.
struct StateFlags {
  static constexpr std::uint32_t all_bits = 63;

  std::uint32_t bits = all_bits;

  static constexpr StateFlags all() { return StateFlags{all_bits}; }
  constexpr bool has(StateFlag flag) const { return (bits & static_cast<std::uint32_t>(flag)) != 0; }
};

} // namespace shell::window_state
