// Strict reader of the window-state file, on nlohmann-json's event (SAX) parser so that repeated
// members and the exact kind of each number are visible.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/components/window_state/plain_numbers.h"
#include "shell/window_state/state_file.h"

namespace shell::window_state {
namespace {

// Record members in file order.
enum class Member { width, height, x, y, prev_x, prev_y, maximized, visible, decorated, fullscreen };
// Must equal the number of Member enumerators and of member_names entries, since seen_ and array
// positions are indexed by it.
constexpr std::size_t member_count = 10;

// Kept in Member order, so a name's index is its enumerator value.
constexpr std::array<std::string_view, member_count> member_names = {
    "width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen"};

// A linear search over the ten names. An unknown name yields nullopt, and the caller then skips
// that member's value.
std::optional<Member> member_named(std::string_view name) {
  for (std::size_t i = 0; i < member_count; ++i) {
    if (member_names[i] == name)
      return static_cast<Member>(i);
  }
  return std::nullopt;
}

// Collects the ten members of one record and knows which have been seen.
class RecordBuilder {
public:
  bool seen(Member m) const { return seen_[index(m)]; }
  // A record is accepted only when all ten members have been set; no member has a default.
  bool complete() const {
    for (bool s : seen_) {
      if (!s)
        return false;
    }
    return true;
  }
  const WindowStateRecord &record() const { return record_; }

  // A number aimed at a truth member reaches the default case and fails, which rejects the file.
  bool set_integer(Member m, std::int64_t value) {
    switch (m) {
    case Member::width:
      return set_unsigned32(m, record_.width, value);
    case Member::height:
      return set_unsigned32(m, record_.height, value);
    case Member::x:
      return set_signed32(m, record_.x, value);
    case Member::y:
      return set_signed32(m, record_.y, value);
    case Member::prev_x:
      return set_signed32(m, record_.prev_x, value);
    case Member::prev_y:
      return set_signed32(m, record_.prev_y, value);
    default:
      return false;
    }
  }

  // Likewise, true or false given to a numeric member fails.
  bool set_bool(Member m, bool value) {
    switch (m) {
    case Member::maximized:
      return mark(m, record_.maximized, value);
    case Member::visible:
      return mark(m, record_.visible, value);
    case Member::decorated:
      return mark(m, record_.decorated, value);
    case Member::fullscreen:
      return mark(m, record_.fullscreen, value);
    default:
      return false;
    }
  }

private:
  static std::size_t index(Member m) { return static_cast<std::size_t>(m); }

  template <class T> bool mark(Member m, T &slot, T value) {
    slot = value;
    seen_[index(m)] = true;
    return true;
  }
  // Out-of-range values are refused rather than truncated; for example, -1 or 4294967296 for width
  // fail the parse.
  bool set_unsigned32(Member m, std::uint32_t &slot, std::int64_t value) {
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max())
      return false;
    return mark(m, slot, static_cast<std::uint32_t>(value));
  }
  // For example, 2147483648 or -2147483649 for x fails.
  bool set_signed32(Member m, std::int32_t &slot, std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
      return false;
    return mark(m, slot, static_cast<std::int32_t>(value));
  }

  WindowStateRecord record_;
  std::array<bool, member_count> seen_{};
};

// Walks a fixed shape: a top object whose keys are window labels, each holding a record. A record
// is either an object with named members or an array of ten values in member order. Returning
// false from any event stops the parse and makes the whole file invalid.
class StateFileEvents : public nlohmann::json_sax<nlohmann::json> {
public:
  StateTable take_table() { return std::move(table_); }

  // A null fits no member, so it passes only inside a skipped value.
  bool null() override { return scalar(); }
  bool boolean(bool value) override {
    if (skipping())
      return scalar();
    auto m = value_slot();
    return m && builder_.set_bool(*m, value);
  }
  bool number_integer(number_integer_t value) override {
    if (skipping())
      return scalar();
    auto m = value_slot();
    return m && builder_.set_integer(*m, value);
  }
  // Values above 2^32-1 are refused before the cast, so the conversion to int64 cannot wrap.
  bool number_unsigned(number_unsigned_t value) override {
    if (skipping())
      return scalar();
    auto m = value_slot();
    return m && value <= std::numeric_limits<std::uint32_t>::max() &&
           builder_.set_integer(*m, static_cast<std::int64_t>(value));
  }
  // Fractions, strings and binary data fit no member and pass only inside a skipped value;
  // with_plain_numbers has already turned every unconvertible number into such a fraction.
  bool number_float(number_float_t, const string_t &) override { return scalar(); }
  bool string(string_t &) override { return scalar(); }
  bool binary(binary_t &) override { return scalar(); }

  // The first object opens the table, and an object inside the table opens a record. An object
  // anywhere else, such as a member's value, fails unless it is being skipped.
  bool start_object(std::size_t) override {
    if (skipping())
      return enter_skipped();
    switch (where_) {
    case Where::top:
      where_ = Where::table;
      return true;
    case Where::table:
      builder_ = RecordBuilder{};
      where_ = Where::record_object;
      return true;
    default:
      return false;
    }
  }
  // An array is accepted only as a record in place of an object, never as the top value or a
  // member value.
  bool start_array(std::size_t) override {
    if (skipping())
      return enter_skipped();
    if (where_ != Where::table)
      return false;
    builder_ = RecordBuilder{};
    array_index_ = 0;
    where_ = Where::record_array;
    return true;
  }
  // Closing the table moves to done, so any further object or array fails. Closing a record object
  // requires every member.
  bool end_object() override {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    if (where_ == Where::table) {
      where_ = Where::done;
      return true;
    }
    return where_ == Where::record_object && finish_record();
  }
  // An array record must hold exactly ten values: fewer fail here, and an eleventh fails in
  // value_slot.
  bool end_array() override {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    return where_ == Where::record_array && array_index_ == member_count && finish_record();
  }
  // In the table a key is a window label, kept until its record closes. In a record a known name
  // may appear once, and an unknown name marks its value to be skipped.
  bool key(string_t &name) override {
    if (skip_depth_ > 0)
      return true;
    if (where_ == Where::table) {
      label_ = name;
      return true;
    }
    auto m = member_named(name);
    if (!m) {
      skip_next_value_ = true;
      return true;
    }
    // A repeated member rejects the whole file rather than letting the later value win.
    if (builder_.seen(*m))
      return false;
    pending_member_ = m;
    return true;
  }
  bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override {
    return false;
  }

private:
  enum class Where { top, table, record_object, record_array, done };

  // Inside the value of an unknown record member, or about to read one.
  bool skipping() const { return skip_depth_ > 0 || skip_next_value_; }
  // Counts one more nested level of a skipped value; the matching end_object or end_array undoes
  // it before any state check.
  bool enter_skipped() {
    skip_next_value_ = false;
    ++skip_depth_;
    return true;
  }
  // A scalar where a value is skipped, or of a kind no record member takes; ends a skipped member.
  bool scalar() {
    if (skip_depth_ > 0)
      return true;
    if (skip_next_value_) {
      skip_next_value_ = false;
      return true;
    }
    return false;
  }
  // The member that the current scalar value belongs to.
  std::optional<Member> value_slot() {
    // Takes the member named by the last key, so each key feeds exactly one value.
    if (where_ == Where::record_object)
      return std::exchange(pending_member_, std::nullopt);
    // Position n fills Member n; for example, the fifth value fills prev_x.
    if (where_ == Where::record_array && array_index_ < member_count)
      return static_cast<Member>(array_index_++);
    return std::nullopt;
  }
  bool finish_record() {
    if (!builder_.complete())
      return false;
    // A label that appears twice keeps its last record.
    table_[label_] = builder_.record();
    where_ = Where::table;
    return true;
  }

  Where where_ = Where::top;
  std::size_t skip_depth_ = 0;
  // Set by an unknown key and cleared by the first event of that key's value.
  bool skip_next_value_ = false;
  std::string label_;
  std::optional<Member> pending_member_;
  std::size_t array_index_ = 0;
  RecordBuilder builder_;
  StateTable table_;
};

} // namespace

// Refuses a byte-order mark and NUL bytes, rewrites unconvertible numbers, then runs the event
// parse. Any refused event gives the same error.
Result<StateTable> parse_state_file(std::string_view text) {
  // The JSON parser would silently skip a leading byte-order mark; the format has none.
  if (text.starts_with("\xEF\xBB\xBF"))
    return make_error("window-state file: unexpected byte-order mark");
  // The JSON lexer takes a NUL byte for the end of the input; no JSON text holds one.
  if (text.find('\0') != std::string_view::npos)
    return make_error("window-state file: unexpected NUL byte");
  StateFileEvents events;
  // A value such as 1e400 under an unknown member is then skipped instead of failing the whole
  // parse.
  const std::string plain = with_plain_numbers(text);
  if (!nlohmann::json::sax_parse(plain.begin(), plain.end(), &events)) {
    return make_error("window-state file: not a valid state table");
  }
  // An empty top object gives an empty table.
  return events.take_table();
}

} // namespace shell::window_state
