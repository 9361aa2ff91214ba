#pragma once
// Semantic versions (SemVer 2.0.0): parse, print, precedence, and the update order.
//
// Two orders exist:
//  - `precedence`: SemVer 2.0.0 precedence; build metadata is ignored.
//  - `compare` (and the comparison operators): precedence, then build metadata as the last
//    tie-break: no build metadata ranks below any; identifiers from the left, a numeric one below an
//    alphanumeric one, two numeric ones by value with leading zeros skipped and, at equal value, the
//    one with more leading zeros above, two alphanumeric ones by ASCII order; the longer list ranks
//    higher when all compared identifiers are equal. So 0.1.1 < 0.1.1+1, and 0.1.1-beta < 0.1.1.
//    This is the order an updater uses to decide whether a release is newer.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace shell {

class SemVer {
public:
  SemVer() = default;
  SemVer(std::uint64_t major, std::uint64_t minor, std::uint64_t patch)
      : major_(major), minor_(minor), patch_(patch) {}

  // Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]" exactly (no leading "v", no spaces). Errors:
  // "empty string, expected a semver version", "unexpected end of input while parsing <part>",
  // "unexpected character 'c' while parsing <part>", "unexpected character 'c' after <part>",
  // "invalid leading zero in <part>", "value of <part> exceeds u64::MAX",
  // "empty identifier segment in <part>"; <part> is "major version number", "minor version
  // number", "patch version number", "pre-release identifier" or "build metadata".
  static Result<SemVer> parse(std::string_view text);

  std::uint64_t major() const { return major_; }
  std::uint64_t minor() const { return minor_; }
  std::uint64_t patch() const { return patch_; }
  // Dot-separated identifiers without the leading "-" / "+"; empty when absent.
  const std::string &pre_release() const { return pre_; }
  const std::string &build() const { return build_; }

  // "0.1.1", "0.2.0-beta.1+7".
  std::string to_string() const;

  // SemVer 2.0.0 precedence (build metadata ignored).
  static std::strong_ordering precedence(const SemVer &a, const SemVer &b);
  // Precedence, then build metadata as the last tie-break (see above).
  static std::strong_ordering compare(const SemVer &a, const SemVer &b);

  friend std::strong_ordering operator<=>(const SemVer &a, const SemVer &b) { return compare(a, b); }
  friend bool operator==(const SemVer &a, const SemVer &b) { return compare(a, b) == 0; }

private:
  std::uint64_t major_ = 0;
  std::uint64_t minor_ = 0;
  std::uint64_t patch_ = 0;
  std::string pre_;
  std::string build_;
};

} // namespace shell
