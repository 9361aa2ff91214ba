/*
 * Parses RFC 3339 date-times into Rfc3339Time and writes them back out. parse_rfc3339 reads the
 * fields in a fixed order with digits and literal, both of which consume from the front of the
 * view. Ranges are checked only after the whole text has been read, except for the offset. The
 * Gregorian day-number conversions give unix_seconds and let a leap second be tested against the
 * UTC instant it names.
 */
#include "shell/core/rfc3339.h"

#include <cstdio>
#include <optional>

namespace shell {
namespace {

Error invalid_component(const char *name) {
  return make_error(std::string("the '") + name + "' component could not be parsed");
}
Error invalid_literal() { return make_error("a character literal was not valid"); }
// conditional marks a bound that depends on other fields, such as the last day of a month.
Error out_of_range(const char *name, long long min, long long max, bool conditional = false) {
  std::string text = std::string(name) + " must be in the range " + std::to_string(min) + "..=" + std::to_string(max);
  if (conditional) text += ", given values of other parameters";
  return make_error(std::move(text));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exactly n ASCII digits at the start of `in`; advances `in`.
std::optional<unsigned> digits(std::string_view &in, std::size_t n) {
  // Too few characters or any non-digit gives nullopt and leaves in unchanged; callers here read
  // only 2 or 4 digits, so value stays small.
  if (in.size() < n) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_digit(in[i])) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(in[i] - '0');
  }
  in.remove_prefix(n);
  return value;
}

bool literal(std::string_view &in, char c, bool ignore_case = false) {
  if (in.empty()) return false;
  char got = in[0];
  // Only the input is uppercased, so callers pass 'T' or 'Z' to accept either case.
  if (ignore_case && got >= 'a' && got <= 'z') got = static_cast<char>(got - 'a' + 'A');
  if (got != c) return false;
  in.remove_prefix(1);
  return true;
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
unsigned days_in_month(int y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12; parse_rfc3339 checks the month before asking.
  return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Counting from March puts the leap day last in the year. Trace for 1970-01-01: y = 1969, era 4,
  // yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t &y, unsigned &m, unsigned &d) {
  // Inverse of days_from_civil: day 0 gives 1970-01-01.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

} // namespace

Result<Rfc3339Time> parse_rfc3339(std::string_view in) {
  Rfc3339Time t;
  const auto year = digits(in, 4);
  if (!year) return invalid_component("year");
  if (!literal(in, '-')) return invalid_literal();
  const auto month = digits(in, 2);
  if (!month) return invalid_component("month");
  if (!literal(in, '-')) return invalid_literal();
  const auto day = digits(in, 2);
  if (!day) return invalid_component("day");
  if (!literal(in, 'T', true)) return invalid_literal();
  const auto hour = digits(in, 2);
  if (!hour) return invalid_component("hour");
  if (!literal(in, ':')) return invalid_literal();
  const auto minute = digits(in, 2);
  if (!minute) return invalid_component("minute");
  if (!literal(in, ':')) return invalid_literal();
  const auto second = digits(in, 2);
  if (!second) return invalid_component("second");

  std::uint32_t nanosecond = 0;
  if (literal(in, '.')) {
    if (in.empty() || !is_digit(in[0])) return invalid_component("subsecond");
    // Each digit is worth a tenth of the previous one: ".5" gives 500000000 and ".123" gives
    // 123000000. After nine digits the multiplier is 0, so later digits are consumed but add
    // nothing.
    std::uint32_t multiplier = 100000000;
    while (!in.empty() && is_digit(in[0])) {
      nanosecond += static_cast<std::uint32_t>(in[0] - '0') * multiplier;
      multiplier /= 10;
      in.remove_prefix(1);
    }
  }

  int offset = 0;
  // An offset of +05:30 gives 330 minutes. "-00:00" gives 0, the same as "Z", and is written back
  // as "Z".
  if (!literal(in, 'Z', true)) {
    if (in.empty() || (in[0] != '+' && in[0] != '-')) return invalid_component("offset hour");
    const bool negative = in[0] == '-';
    in.remove_prefix(1);
    const auto oh = digits(in, 2);
    if (!oh) return invalid_component("offset hour");
    if (!literal(in, ':')) return invalid_literal();
    const auto om = digits(in, 2);
    if (!om) return invalid_component("offset minute");
    // Offset hours up to 25 pass, and these two range errors come before the trailing-text check.
    if (*oh > 25) return out_of_range("offset hour", -25, 25);
    if (*om > 59) return out_of_range("offset minute", -59, 59);
    offset = static_cast<int>(*oh * 60 + *om) * (negative ? -1 : 1);
  }

  if (!in.empty()) return make_error("unexpected trailing characters; the end of input was expected");

  unsigned sec = *second;
  bool leap = false;
  // Second 60 is stored as 59.999999999, replacing any parsed fraction, and is checked against the
  // calendar below.
  if (sec == 60) {
    sec = 59;
    nanosecond = 999999999;
    leap = true;
  }
  if (*month < 1 || *month > 12) return out_of_range("month", 1, 12);
  const int y = static_cast<int>(*year);
  // The parsed year decides February's length, so "2023-02-29" fails with the conditional range
  // text.
  if (*day < 1 || *day > days_in_month(y, *month))
    return out_of_range("day", 1, days_in_month(y, *month), true);
  if (*hour > 23) return out_of_range("hour", 0, 23);
  if (*minute > 59) return out_of_range("minute", 0, 59);
  if (sec > 59) return out_of_range("second", 0, 59);

  t.year = y;
  t.month = *month;
  t.day = *day;
  t.hour = *hour;
  t.minute = *minute;
  t.second = sec;
  t.nanosecond = nanosecond;
  t.offset_minutes = offset;

  if (leap) {
    // Valid only as the last second of a month in UTC.
    const std::int64_t utc = t.unix_seconds();
    // Floor division puts instants before 1970 on the right day: utc = -1 gives days -1 and rem
    // 86399.
    const std::int64_t days = utc >= 0 ? utc / 86400 : (utc - 86399) / 86400;
    const std::int64_t rem = utc - days * 86400;
    std::int64_t uy;
    unsigned um, ud;
    civil_from_days(days, uy, um, ud);
    // "2016-12-31T23:59:60Z" and "2017-01-01T05:29:60+05:30" both name 23:59:59 UTC on a month's
    // last day, so both pass.
    if (rem != 86399 || ud != days_in_month(static_cast<int>(uy), um))
      return out_of_range("second", 0, 59, true);
  }
  return t;
}

std::int64_t Rfc3339Time::unix_seconds() const {
  const std::int64_t days = days_from_civil(year, month, day);
  // Subtracting the offset turns local time into UTC: 12:00 at +03:00 is 09:00 UTC.
  return days * 86400 + static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second -
         static_cast<std::int64_t>(offset_minutes) * 60;
}

std::chrono::system_clock::time_point Rfc3339Time::to_time_point() const {
  using namespace std::chrono;
  // duration_cast truncates the nanoseconds if the clock's tick is coarser.
  return system_clock::time_point(duration_cast<system_clock::duration>(seconds(unix_seconds()) +
                                                                          nanoseconds(nanosecond)));
}

std::string Rfc3339Time::to_string() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02u:%02u:%02u", year, month, day, hour, minute, second);
  std::string out = buf;
  // The fraction is printed as nine digits and stripped of trailing zeros: 500000000 gives ".5".
  if (nanosecond != 0) {
    std::snprintf(buf, sizeof buf, ".%09u", static_cast<unsigned>(nanosecond));
    std::string frac = buf;
    while (frac.back() == '0') frac.pop_back();
    out += frac;
  }
  if (offset_minutes == 0) {
    out += "Z";
  } else {
    const int a = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+', a / 60, a % 60);
    out += buf;
  }
  return out;
}

} // namespace shell
