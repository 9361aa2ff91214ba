// RFC 3339 date-times (the release document's "pub_date").
#include <gtest/gtest.h>

#include "shell/core/rfc3339.h"

namespace {

using shell::parse_rfc3339;

struct Good {
  const char *text;
  // Seconds since the epoch for the instant in UTC, so the offset is already taken out.
  long long unix_seconds;
  // Fraction of a second; digits past the ninth are dropped.
  unsigned nanosecond;
  // Offset in minutes: +03:00 is 180 and -05:30 is -330, while -00:00 reads as 0 and prints as Z.
  int offset_minutes;
  // to_string output, with upper-case T and Z, the offset as read, and the fraction without
  // trailing padding.
  const char *printed;
};
class Rfc3339Good : public testing::TestWithParam<Good> {};
TEST_P(Rfc3339Good, Parses) {
  const auto &row = GetParam();
  auto t = parse_rfc3339(row.text);
  ASSERT_TRUE(t.has_value()) << row.text << ": " << t.error().text;
  EXPECT_EQ(t->unix_seconds(), row.unix_seconds) << row.text;
  EXPECT_EQ(t->nanosecond, row.nanosecond) << row.text;
  EXPECT_EQ(t->offset_minutes, row.offset_minutes) << row.text;
  EXPECT_EQ(t->to_string(), row.printed);
}
// Offsets shift the instant: 15:30 at +03:00 and 07:00 at -05:30 both land on 12:30 UTC, so those
// rows share one unix_seconds. A :60 second is taken when its UTC time is 23:59:60, then held at
// :59 with 999999999 nanoseconds. An offset of +23:59 is 1439 minutes, or 86340 seconds, so local
// midnight lies that far before UTC midnight. The four-digit years 0000 and 9999 both parse.
INSTANTIATE_TEST_SUITE_P(
    Texts, Rfc3339Good,
    testing::Values(
        Good{"1970-01-01T00:00:00Z", 0, 0, 0, "1970-01-01T00:00:00Z"},
        Good{"2024-05-01T12:30:00Z", 1714566600, 0, 0, "2024-05-01T12:30:00Z"},
        Good{"2024-05-01t12:30:00z", 1714566600, 0, 0, "2024-05-01T12:30:00Z"},
        Good{"2024-05-01T15:30:00+03:00", 1714566600, 0, 180, "2024-05-01T15:30:00+03:00"},
        Good{"2024-05-01T07:00:00-05:30", 1714566600, 0, -330, "2024-05-01T07:00:00-05:30"},
        Good{"2024-05-01T12:30:00.5Z", 1714566600, 500000000, 0, "2024-05-01T12:30:00.5Z"},
        Good{"2024-05-01T12:30:00.123456789Z", 1714566600, 123456789, 0, "2024-05-01T12:30:00.123456789Z"},
        Good{"2024-05-01T12:30:00.1234567891234Z", 1714566600, 123456789, 0, "2024-05-01T12:30:00.123456789Z"},
        Good{"2024-02-29T00:00:00Z", 1709164800, 0, 0, "2024-02-29T00:00:00Z"},
        Good{"1969-12-31T23:59:59Z", -1, 0, 0, "1969-12-31T23:59:59Z"},
        Good{"0000-01-01T00:00:00Z", -62167219200, 0, 0, "0000-01-01T00:00:00Z"},
        Good{"9999-12-31T23:59:59Z", 253402300799, 0, 0, "9999-12-31T23:59:59Z"},
        Good{"2016-12-31T23:59:60Z", 1483228799, 999999999, 0, "2016-12-31T23:59:59.999999999Z"},
        Good{"2017-01-01T02:59:60+03:00", 1483228799, 999999999, 180, "2017-01-01T02:59:59.999999999+03:00"},
        Good{"2024-01-01T00:00:00-00:00", 1704067200, 0, 0, "2024-01-01T00:00:00Z"},
        Good{"2024-01-01T00:00:00+23:59", 1704067200 - 86340, 0, 1439, "2024-01-01T00:00:00+23:59"}));

struct Bad {
  const char *text;
  const char *error;
};
class Rfc3339Bad : public testing::TestWithParam<Bad> {};
TEST_P(Rfc3339Bad, GivesTheParserText) {
  auto t = parse_rfc3339(GetParam().text);
  ASSERT_FALSE(t.has_value()) << GetParam().text;
  EXPECT_EQ(t.error().text, GetParam().error);
}
// Format failures name the first component that lacks its fixed digit count, or the separator that
// does not match. The offset is required and needs a colon, and a dot needs digits after it. Range
// failures follow: offset hours go up to 25 and minutes up to 59, and the day is checked against
// month and year, giving 1..=28 for a February outside a leap year. A :61 fails the plain 0..=59
// check, while :60 fails the leap-second rule, even at 23:59:60 local under +01:00.
INSTANTIATE_TEST_SUITE_P(
    Texts, Rfc3339Bad,
    testing::Values(
        Bad{"yesterday", "the 'year' component could not be parsed"},
        Bad{"", "the 'year' component could not be parsed"},
        Bad{"2024-05-01", "a character literal was not valid"},
        Bad{"2024-05-01 12:30:00Z", "a character literal was not valid"},
        Bad{"2024/05/01T12:30:00Z", "a character literal was not valid"},
        Bad{"24-05-01T12:30:00Z", "the 'year' component could not be parsed"},
        Bad{"2024-5-01T12:30:00Z", "the 'month' component could not be parsed"},
        Bad{"2024-05-1T12:30:00Z", "the 'day' component could not be parsed"},
        Bad{"2024-05-01T1:30:00Z", "the 'hour' component could not be parsed"},
        Bad{"2024-05-01T12:3:00Z", "the 'minute' component could not be parsed"},
        Bad{"2024-05-01T12:30:0Z", "the 'second' component could not be parsed"},
        Bad{"2024-05-01T12:30Z", "a character literal was not valid"},
        Bad{"2024-05-01T12:30:00", "the 'offset hour' component could not be parsed"},
        Bad{"2024-05-01T12:30:00.Z", "the 'subsecond' component could not be parsed"},
        Bad{"2024-05-01T12:30:00+0300", "a character literal was not valid"},
        Bad{"2024-05-01T12:30:00+3:00", "the 'offset hour' component could not be parsed"},
        Bad{"2024-05-01T12:30:00+03:0", "the 'offset minute' component could not be parsed"},
        Bad{"2024-05-01T12:30:00+26:00", "offset hour must be in the range -25..=25"},
        Bad{"2024-05-01T12:30:00+03:60", "offset minute must be in the range -59..=59"},
        Bad{"2024-05-01T12:30:00Z ", "unexpected trailing characters; the end of input was expected"},
        Bad{"2024-05-01T12:30:00ZZ", "unexpected trailing characters; the end of input was expected"},
        Bad{"2024-13-01T12:30:00Z", "month must be in the range 1..=12"},
        Bad{"2024-00-01T12:30:00Z", "month must be in the range 1..=12"},
        Bad{"2023-02-29T12:30:00Z", "day must be in the range 1..=28, given values of other parameters"},
        Bad{"2024-04-31T12:30:00Z", "day must be in the range 1..=30, given values of other parameters"},
        Bad{"2024-04-00T12:30:00Z", "day must be in the range 1..=30, given values of other parameters"},
        Bad{"2024-05-01T24:00:00Z", "hour must be in the range 0..=23"},
        Bad{"2024-05-01T12:60:00Z", "minute must be in the range 0..=59"},
        Bad{"2024-05-01T12:30:61Z", "second must be in the range 0..=59"},
        Bad{"2024-05-01T12:30:60Z", "second must be in the range 0..=59, given values of other parameters"},
        Bad{"2016-12-31T23:59:60+01:00", "second must be in the range 0..=59, given values of other parameters"}));

// to_time_point keeps the fraction: 1 second plus .25 gives 1250 milliseconds.
TEST(Rfc3339, TimePointKeepsTheFraction) {
  auto t = parse_rfc3339("1970-01-01T00:00:01.25Z");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(t->to_time_point().time_since_epoch()).count(), 1250);
}

} // namespace
