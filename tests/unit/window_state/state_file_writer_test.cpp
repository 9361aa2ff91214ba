/*
 * Pins the exact text print_state_file writes, two-space indented with members in a fixed order,
 * and checks that parse_state_file reads it back as the same table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "shell/window_state/state_file.h"

namespace shell::window_state {
namespace {

TEST(StateFileWriter, OneRecordIsFourteenLinesWithoutFinalLineBreak) {
  const StateTable table{{"main", {2800, 1800, 580, -270, 12, 34, false, true, true, false}}};
  const std::string text = print_state_file(table);
  EXPECT_EQ(text, "{\n"
                  "  \"main\": {\n"
                  "    \"width\": 2800,\n"
                  "    \"height\": 1800,\n"
                  "    \"x\": 580,\n"
                  "    \"y\": -270,\n"
                  "    \"prev_x\": 12,\n"
                  "    \"prev_y\": 34,\n"
                  "    \"maximized\": false,\n"
                  "    \"visible\": true,\n"
                  "    \"decorated\": true,\n"
                  "    \"fullscreen\": false\n"
                  "  }\n"
                  "}");
  // Fourteen lines are joined by thirteen line breaks, so the text ends at the closing brace with
  // no final newline.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
}

TEST(StateFileWriter, EmptyTableIsAnEmptyObject) {
  // With no record, the output is just the braces, with no inner line break.
  EXPECT_EQ(print_state_file({}), "{}");
}

TEST(StateFileWriter, SeparatesRecordsAfterTheClosingBrace) {
  // The default record {} prints as zeros with visible and decorated true. Records are separated
  // by a comma placed right after the closing brace.
  const StateTable table{{"a", {}}, {"b", {1, 2, 3, 4, 5, 6, true, false, false, true}}};
  EXPECT_EQ(print_state_file(table), "{\n"
                                     "  \"a\": {\n"
                                     "    \"width\": 0,\n"
                                     "    \"height\": 0,\n"
                                     "    \"x\": 0,\n"
                                     "    \"y\": 0,\n"
                                     "    \"prev_x\": 0,\n"
                                     "    \"prev_y\": 0,\n"
                                     "    \"maximized\": false,\n"
                                     "    \"visible\": true,\n"
                                     "    \"decorated\": true,\n"
                                     "    \"fullscreen\": false\n"
                                     "  },\n"
                                     "  \"b\": {\n"
                                     "    \"width\": 1,\n"
                                     "    \"height\": 2,\n"
                                     "    \"x\": 3,\n"
                                     "    \"y\": 4,\n"
                                     "    \"prev_x\": 5,\n"
                                     "    \"prev_y\": 6,\n"
                                     "    \"maximized\": true,\n"
                                     "    \"visible\": false,\n"
                                     "    \"decorated\": false,\n"
                                     "    \"fullscreen\": true\n"
                                     "  }\n"
                                     "}");
}

TEST(StateFileWriter, EscapesLabelsAsJsonStrings) {
  // The label holds a quote, a backslash followed by n, a real newline, a tab, the controls 0x01
  // and 0x1f, DEL and a UTF-8 ç.
  const std::string label = "q\"b\\n\n\t\x01\x1f\x7f\xC3\xA7";
  const std::string text = print_state_file({{label, {}}});
  EXPECT_EQ(text.substr(0, text.find('{', 1)), "{\n  \"q\\\"b\\\\n\\n\\t\\u0001\\u001f\x7f\xC3\xA7\": ");
}

TEST(StateFileWriter, ReaderGivesBackWhatWasWritten) {
  // Covers the integer extremes of each field, an empty label, and a label with a control byte and
  // quotes.
  const StateTable table{
      {"main", {UINT32_MAX, 1, INT32_MIN, INT32_MAX, -1, 0, true, false, true, false}},
      {"", {}},
      {"\x02 odd \"label\"", {7, 0, 0, 0, INT32_MAX, INT32_MIN, false, false, false, true}},
  };
  auto parsed = parse_state_file(print_state_file(table));
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(*parsed, table);
}

} // namespace
} // namespace shell::window_state
