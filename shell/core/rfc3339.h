#pragma once
// RFC 3339 date-times ("2024-05-01T12:30:00Z", "2024-05-01t12:30:00.5+03:00").
//
// Grammar: YYYY "-" MM "-" DD ("T"/"t") hh ":" mm ":" ss ["." 1*DIGIT] ("Z"/"z" / ("+"/"-") hh ":" mm).
// A leap second (ss = 60) is accepted only where one can occur (the last second of a month, UTC)
// and is kept as 59 s + 999999999 ns. Digits past the ninth of the fraction are dropped.
// Error texts: "the '<component>' component could not be parsed", "a character literal was not
// valid", "unexpected trailing characters; the end of input was expected", and range errors such
// as "month must be in the range 1..=12" or "day must be in the range 1..=28, given values of
// other parameters".

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace shell {

struct Rfc3339Time {
  int year = 1970;          // 0..9999
  unsigned month = 1;       // 1..12
  unsigned day = 1;         // 1..31
  unsigned hour = 0;        // 0..23
  unsigned minute = 0;      // 0..59
  unsigned second = 0;      // 0..59
  std::uint32_t nanosecond = 0;
  int offset_minutes = 0;   // local time minus UTC, in minutes

  // Seconds since 1970-01-01T00:00:00Z (the fraction not included).
  std::int64_t unix_seconds() const;
  std::chrono::system_clock::time_point to_time_point() const;
  // RFC 3339 text of the same instant and offset ("2024-05-01T12:30:00.5+03:00", "...Z").
  std::string to_string() const;

  friend bool operator==(const Rfc3339Time &, const Rfc3339Time &) = default;
};

Result<Rfc3339Time> parse_rfc3339(std::string_view text);

} // namespace shell
