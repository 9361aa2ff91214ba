/*
 * Tests parse_state_file on whole texts: each accepted text must give exactly its StateTable, and
 * each rejected one must make the result false with no table. Most texts are built from kMembers,
 * whose parsed form is kRecord, either wrapped by with_members or with one member's text changed
 * by replaced. Each case therefore differs from a valid file in a single spot. The last test
 * places an unknown member of every value kind before and after the known ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/window_state/state_file.h"

namespace shell::window_state {
namespace {

// Every one of the ten values differs from a default record, which prints zeros with visible and
// decorated true. A member that was skipped instead of read therefore shows as a mismatch.
const std::string kMembers =
    R"("width": 1400, "height": 900, "x": 10, "y": -20, "prev_x": 3, "prev_y": 4,)"
    R"( "maximized": true, "visible": false, "decorated": false, "fullscreen": true)";
// The same values in member order, which is also the order the array form of a record uses.
const WindowStateRecord kRecord{1400, 900, 10, -20, 3, 4, true, false, false, true};

std::string with_members(const std::string &members) {
  return R"({"main": {)" + members + "}}";
}

// The full record with one member's text replaced.
std::string replaced(const std::string &from, const std::string &to) {
  std::string members = kMembers;
  // Only the first occurrence is replaced. `from` must occur in kMembers, since find would give
  // npos and replace would then throw std::out_of_range. For example, replaced("1400", "-1")
  // yields a width of -1.
  members.replace(members.find(from), from.size(), to);
  return with_members(members);
}

struct Accepted {
  const char *name;
  std::string text;
  StateTable expected;
};

class ReaderAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(ReaderAccepts, GivesTheTable) {
  auto table = parse_state_file(GetParam().text);
  // The message after << is built only when the assertion fails, so error() is read only on a
  // failed result.
  ASSERT_TRUE(table) << table.error().text;
  EXPECT_EQ(*table, GetParam().expected);
}

// Width and height take the full unsigned 32-bit range and the other four integers the signed one.
// A repeated label keeps its last record, unlike a repeated member, which the rejects below
// refuse.
INSTANTIATE_TEST_SUITE_P(
    StateFile, ReaderAccepts,
    ::testing::Values(
        Accepted{"empty_object", "{}", {}},
        Accepted{"whitespace_around_every_token",
                 " \t\r\n{ \"main\" :\n{" + kMembers + "\t}\r\n}\n \t",
                 {{"main", kRecord}}},
        Accepted{"members_in_any_order",
                 R"({"main": {"fullscreen": true, "decorated": false, "visible": false, "maximized": true,)"
                 R"( "prev_y": 4, "prev_x": 3, "y": -20, "x": 10, "height": 900, "width": 1400}})",
                 {{"main", kRecord}}},
        Accepted{"record_as_array",
                 R"({"main": [1400, 900, 10, -20, 3, 4, true, false, false, true]})",
                 {{"main", kRecord}}},
        Accepted{"unknown_members_skipped_whatever_their_value",
                 with_members(R"("note": "x", "extra": {"a": [1, {"b": null}], "c": 1.5e3}, )" + kMembers +
                              R"(, "later": [[], {}])"),
                 {{"main", kRecord}}},
        Accepted{"later_duplicate_label_wins",
                 R"({"main": [1, 2, 3, 4, 5, 6, false, true, true, false], "main": {)" + kMembers + "}}",
                 {{"main", kRecord}}},
        Accepted{
            "integer_extremes",
            R"({"a": [4294967295, 0, -2147483648, 2147483647, -2147483648, 2147483647, false, true, true,)"
            R"( false]})",
            {{"a", {4294967295u, 0, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, false, true, true, false}}}},
        Accepted{"minus_zero_is_an_integer",
                 replaced(R"("x": 10)", R"("x": -0)"),
                 {{"main", {1400, 900, 0, -20, 3, 4, true, false, false, true}}}},
        Accepted{"escaped_and_unicode_labels",
                 R"({"a\"b\\c\n\u00e7": [0, 0, 0, 0, 0, 0, false, true, true, false], "ş": )"
                 R"([0, 0, 0, 0, 0, 0, false, true, true, false]})",
                 {{"a\"b\\c\n\xC3\xA7", {}}, {"\xC5\x9F", {}}}},
        Accepted{"number_text_in_labels_kept",
                 R"({"1e400": [0, 0, 0, 0, 0, 0, false, true, true, false], "\"-1.5": )"
                 R"([0, 0, 0, 0, 0, 0, false, true, true, false]})",
                 {{"1e400", {}}, {"\"-1.5", {}}}},
        Accepted{"several_labels",
                 R"({"main": {)" + kMembers + R"(}, "other": [1, 2, 3, 4, 5, 6, false, true, true, false]})",
                 {{"main", kRecord}, {"other", {1, 2, 3, 4, 5, 6, false, true, true, false}}}}),
    [](const auto &info) { return std::string(info.param.name); });

struct Rejected {
  const char *name;
  std::string text;
};

class ReaderRejects : public ::testing::TestWithParam<Rejected> {};

// A flaw anywhere fails the whole call; no case expects a partial table.
TEST_P(ReaderRejects, TheWholeFile) {
  EXPECT_FALSE(parse_state_file(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    StateFile, ReaderRejects,
    ::testing::Values(
        Rejected{"empty_text", ""}, Rejected{"only_whitespace", " \n"}, Rejected{"top_array", "[]"},
        Rejected{"top_string", R"("main")"}, Rejected{"record_is_a_string", R"({"main": "x"})"},
        Rejected{"record_is_null", R"({"main": null})"},
        Rejected{"missing_member", with_members(kMembers.substr(0, kMembers.find(R"(, "fullscreen")")))},
        Rejected{"repeated_member", with_members(kMembers + R"(, "x": 10)")},
        Rejected{"fraction", replaced("1400", "1400.5")},
        Rejected{"whole_fraction", replaced("1400", "1400.0")},
        Rejected{"exponent", replaced("1400", "14e2")}, Rejected{"negative_width", replaced("1400", "-1")},
        Rejected{"width_above_32_bits", replaced("1400", "4294967296")},
        Rejected{"x_above_range", replaced(R"("x": 10)", R"("x": 2147483648)")},
        Rejected{"x_below_range", replaced(R"("x": 10)", R"("x": -2147483649)")},
        Rejected{"integer_beyond_64_bits", replaced("1400", "18446744073709551616")},
        Rejected{"integer_beyond_a_double", replaced("1400", "1" + std::string(400, '0'))},
        Rejected{"exponent_beyond_a_double", replaced("1400", "1e400")},
        Rejected{"huge_number_that_is_not_json", with_members(R"("note": +1e400, )" + kMembers)},
        Rejected{"huge_number_cut_short", with_members(R"("note": 1e400e, )" + kMembers)},
        Rejected{"huge_number_in_a_string_left_alone", R"({"main": "1e400"})"},
        Rejected{"string_for_integer", replaced("1400", R"("1400")")},
        Rejected{"null_for_integer", replaced("1400", "null")},
        Rejected{"truth_for_integer", replaced("1400", "true")},
        Rejected{"integer_for_truth", replaced(R"("maximized": true)", R"("maximized": 1)")},
        Rejected{"object_for_member", replaced("1400", "{}")},
        Rejected{"array_of_nine", R"({"main": [1, 2, 3, 4, 5, 6, false, true, true]})"},
        Rejected{"array_of_eleven", R"({"main": [1, 2, 3, 4, 5, 6, false, true, true, false, 0]})"},
        Rejected{"array_with_wrong_kind", R"({"main": [1, 2, 3, 4, 5, 6, false, true, true, 0]})"},
        Rejected{"text_after_the_object", with_members(kMembers) + " x"},
        Rejected{"nul_after_the_object", with_members(kMembers) + std::string("\0garbage", 8)},
        Rejected{"nul_alone_after_the_object", with_members(kMembers) + std::string(1, '\0')},
        Rejected{"second_top_object", "{}{}"}, Rejected{"byte_order_mark", "\xEF\xBB\xBF{}"},
        Rejected{"comment", "{} // note"}, Rejected{"trailing_comma", with_members(kMembers + ",")},
        Rejected{"cut_short", with_members(kMembers).substr(0, 60)},
        Rejected{"invalid_utf8_label", "{\"\xFF\": [0, 0, 0, 0, 0, 0, false, true, true, false]}"},
        Rejected{"lone_surrogate_label", R"({"\ud800": [0, 0, 0, 0, 0, 0, false, true, true, false]})"}),
    [](const auto &info) { return std::string(info.param.name); });

// Every kind of value ends an unknown member, before or after the known ones, and the next label
// is still read.
TEST(StateFile, UnknownMembersOfEveryKindAreSkipped) {
  // A second record after "main" shows that skipping an unknown value stops at the end of that
  // value and leaves the reader in the outer object.
  const std::string other = R"("other": [1, 2, 3, 4, 5, 6, false, true, true, false])";
  const StateTable one{{"main", kRecord}};
  StateTable two = one;
  two["other"] = {1, 2, 3, 4, 5, 6, false, true, true, false};
  // This has 401 digits, beyond the range of a double; as an unknown member it must still be
  // skipped.
  const std::string digits_401 = "1" + std::string(400, '0');
  for (const std::string &value : std::vector<std::string>{
           "1", "-1", "4294967296", "1.5", "true", "false", "null", R"("text")", "{}",
           R"({"a": {"b": [1, true]}})", "[]", "[1, [false], {}]", "1e400", "-1e400", "1e309", "1.5E+400",
           digits_401, "-" + digits_401, "[1e400, {\"a\": -1e400}]"}) {
    const std::string unknown = R"("note": )" + value;
    // Each value is tried before and after the known members, and in a record followed by the
    // label "other". This checks that the reader resumes at the right place after skipping.
    const std::pair<std::string, StateTable> cases[] = {
        {with_members(unknown + ", " + kMembers), one},
        {with_members(kMembers + ", " + unknown), one},
        {R"({"main": {)" + unknown + ", " + kMembers + "}, " + other + "}", two},
        {R"({"main": {)" + kMembers + ", " + unknown + "}, " + other + "}", two},
    };
    for (const auto &[text, expected] : cases) {
      SCOPED_TRACE(text);
      auto table = parse_state_file(text);
      // EXPECT_TRUE does not stop the test, so the guard below keeps an error result from being
      // dereferenced.
      EXPECT_TRUE(table) << table.error().text;
      if (table)
        EXPECT_EQ(*table, expected);
    }
  }
}

} // namespace
} // namespace shell::window_state
