// libFuzzer target: the window-state file reader.
//
// What the reader makes of any input must be what a plain parse of the same text with
// nlohmann::json and the file's rules gives: the same table, or a refusal by both. Numbers that no
// member takes are skipped or refused without being converted, so a number beyond a double's range
// (which nlohmann::json refuses) counts as any other fraction. A table that is read must also
// survive a write and a read unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/components/window_state/plain_numbers.h"
#include "shell/window_state/state_file.h"

namespace {

using nlohmann::json;
using shell::window_state::StateTable;
using shell::window_state::WindowStateRecord;

constexpr const char *kMembers[] = {"width",  "height",    "x",       "y",         "prev_x",
                                    "prev_y", "maximized", "visible", "decorated", "fullscreen"};

bool is_member_name(const std::string &name) {
  for (const char *member : kMembers) {
    if (name == member)
      return true;
  }
  return false;
}

// An integer (never a fraction or exponent) within [low, high].
bool integer_in(const json &value, std::int64_t low, std::int64_t high, std::int64_t &out) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(high))
      return false;
    out = static_cast<std::int64_t>(v);
    return out >= low;
  }
  if (value.is_number_integer()) {
    out = value.get<std::int64_t>();
    return out >= low && out <= high;
  }
  return false;
}

// The ten values in file order, from an object or an array.
std::optional<WindowStateRecord> record_from(const json &value) {
  json values = json::array();
  if (value.is_object()) {
    for (const char *member : kMembers) {
      auto found = value.find(member);
      if (found == value.end())
        return std::nullopt;
      values.push_back(*found);
    }
  } else if (value.is_array() && value.size() == 10) {
    values = value;
  } else {
    return std::nullopt;
  }

  std::int64_t n[6];
  constexpr std::int64_t u32 = std::numeric_limits<std::uint32_t>::max();
  constexpr std::int64_t i32_min = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t i32_max = std::numeric_limits<std::int32_t>::max();
  for (int i = 0; i < 6; ++i) {
    if (!integer_in(values[i], i < 2 ? 0 : i32_min, i < 2 ? u32 : i32_max, n[i]))
      return std::nullopt;
  }
  for (int i = 6; i < 10; ++i) {
    if (!values[i].is_boolean())
      return std::nullopt;
  }
  return WindowStateRecord{static_cast<std::uint32_t>(n[0]),
                           static_cast<std::uint32_t>(n[1]),
                           static_cast<std::int32_t>(n[2]),
                           static_cast<std::int32_t>(n[3]),
                           static_cast<std::int32_t>(n[4]),
                           static_cast<std::int32_t>(n[5]),
                           values[6].get<bool>(),
                           values[7].get<bool>(),
                           values[8].get<bool>(),
                           values[9].get<bool>()};
}

// The table that the file's rules give for `text`, or nothing when the file is unusable.
std::optional<StateTable> expected_table(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos)
    return std::nullopt;

  // The parse callback sees every record as it is completed, so a record that a later one of the
  // same label replaces is checked too, and a member named twice is seen.
  StateTable table;
  bool usable = true;
  std::string label;
  std::set<std::string> members;
  auto follow = [&](int depth, json::parse_event_t event, json &parsed) {
    if (depth == 1 && event == json::parse_event_t::key) {
      label = parsed.get<std::string>();
    } else if (depth == 1 && event == json::parse_event_t::object_start) {
      members.clear();
    } else if (depth == 2 && event == json::parse_event_t::key) {
      const auto name = parsed.get<std::string>();
      if (is_member_name(name) && !members.insert(name).second)
        usable = false;
    } else if (depth == 1 &&
               (event == json::parse_event_t::value || event == json::parse_event_t::object_end ||
                event == json::parse_event_t::array_end)) {
      if (auto record = record_from(parsed))
        table[label] = *record;
      else
        usable = false;
    }
    return true;
  };
  const std::string plain = shell::window_state::with_plain_numbers(text);
  const json document = json::parse(plain.begin(), plain.end(), follow, false);
  if (document.is_discarded() || !document.is_object() || !usable)
    return std::nullopt;
  return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace shell::window_state;
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  auto table = parse_state_file(text);
  const auto expected = expected_table(text);
  if (table.has_value() != expected.has_value() || (table && *table != *expected))
    std::abort();
  if (!table)
    return 0;
  auto again = parse_state_file(print_state_file(*table));
  if (!again || *again != *table)
    std::abort();
  return 0;
}
