// Semantic versions: parse, print, precedence and the updater's order.
#include <gtest/gtest.h>

#include "shell/semver.h"

namespace {

using shell::SemVer;

SemVer v(const char *text) {
  auto r = SemVer::parse(text);
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error().text);
  return r ? *r : SemVer();
}

// The package's own version: three numbers with no pre-release or build part, printed back
// unchanged.
TEST(SemVer, PackageVersionPrintsAsItWasWritten) {
  const SemVer pkg = v("0.1.1");
  EXPECT_EQ(pkg.major(), 0u);
  EXPECT_EQ(pkg.minor(), 1u);
  EXPECT_EQ(pkg.patch(), 1u);
  EXPECT_EQ(pkg.pre_release(), "");
  EXPECT_EQ(pkg.build(), "");
  EXPECT_EQ(pkg.to_string(), "0.1.1");
}

struct RoundTrip {
  const char *text;
};
class SemVerRoundTrip : public testing::TestWithParam<RoundTrip> {};
// Printing must give back the exact input, so to_string keeps build digits such as "0001" as
// written rather than rebuilding them from numbers.
TEST_P(SemVerRoundTrip, PrintsBackTheSameText) { EXPECT_EQ(v(GetParam().text).to_string(), GetParam().text); }
// Rows reach the edges: u64 max as the major number, "0" as a whole pre-release identifier,
// leading zeros that only build metadata allows, and "--", an identifier made of one hyphen.
INSTANTIATE_TEST_SUITE_P(Texts, SemVerRoundTrip,
                         testing::Values(RoundTrip{"0.0.0"}, RoundTrip{"1.2.3"}, RoundTrip{"0.2.0-beta.1"},
                                         RoundTrip{"0.1.1+7"}, RoundTrip{"1.0.0-alpha-1.x.0+build.001.sha-9"},
                                         RoundTrip{"18446744073709551615.0.1"}, RoundTrip{"1.0.0-0"},
                                         RoundTrip{"1.0.0+0001"}, RoundTrip{"1.0.0--"}));

struct Bad {
  const char *text;
  const char *error;
};
class SemVerErrors : public testing::TestWithParam<Bad> {};
// The message is compared in full, so any change to the parser's wording fails these rows.
TEST_P(SemVerErrors, GivesTheParserText) {
  auto r = SemVer::parse(GetParam().text);
  ASSERT_FALSE(r.has_value()) << GetParam().text;
  EXPECT_EQ(r.error().text, GetParam().error);
}
// Each number part names itself in its error, 2^64 is one past u64 max, and empty segments and
// leading zeros are checked per identifier. Control bytes are escaped while a whole UTF-8
// character is copied. In the last row 'é' cannot start a pre-release identifier, so the segment
// after '-' is reported as empty rather than as an unexpected character.
INSTANTIATE_TEST_SUITE_P(
    Texts, SemVerErrors,
    testing::Values(
        Bad{"", "empty string, expected a semver version"},
        Bad{"1", "unexpected end of input while parsing major version number"},
        Bad{"1.2", "unexpected end of input while parsing minor version number"},
        Bad{"1.2.", "unexpected end of input while parsing patch version number"},
        Bad{"v1.2.3", "unexpected character 'v' while parsing major version number"},
        Bad{"1.x.3", "unexpected character 'x' while parsing minor version number"},
        Bad{"1.2.3.4", "unexpected character '.' after patch version number"},
        Bad{"1.2.3 ", "unexpected character ' ' after patch version number"},
        Bad{" 1.2.3", "unexpected character ' ' while parsing major version number"},
        Bad{"01.2.3", "invalid leading zero in major version number"},
        Bad{"1.02.3", "invalid leading zero in minor version number"},
        Bad{"1.2.03", "invalid leading zero in patch version number"},
        Bad{"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"},
        Bad{"1.2.3-", "empty identifier segment in pre-release identifier"},
        Bad{"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
        Bad{"1.2.3-a.", "empty identifier segment in pre-release identifier"},
        Bad{"1.2.3-01", "invalid leading zero in pre-release identifier"},
        Bad{"1.2.3-a.00", "invalid leading zero in pre-release identifier"},
        Bad{"1.2.3+", "empty identifier segment in build metadata"},
        Bad{"1.2.3+a..b", "empty identifier segment in build metadata"},
        Bad{"1.2.3-a!", "unexpected character '!' after pre-release identifier"},
        Bad{"1.2.3+a_b", "unexpected character '_' after build metadata"},
        Bad{"1.2.3\n", "unexpected character '\\n' after patch version number"},
        Bad{"1.2.3'", "unexpected character '\\'' after patch version number"},
        Bad{"1.2.3\x01", "unexpected character '\\u{1}' after patch version number"},
        Bad{"1.2.3\xC3\xA9", "unexpected character '\xC3\xA9' after patch version number"},
        // A byte that is not UTF-8 is shown as U+FFFD, never copied into the text.
        Bad{"1.2.3\x80", "unexpected character '\xEF\xBF\xBD' after patch version number"},
        Bad{"1.2.3\xC3", "unexpected character '\xEF\xBF\xBD' after patch version number"},
        Bad{"1.2.3-\xC3\xA9", "empty identifier segment in pre-release identifier"}));

// One row: a < b in the order named.
struct Less {
  const char *a;
  const char *b;
};

class UpdateOrder : public testing::TestWithParam<Less> {};
// Each row is checked through <, through > with swapped operands, through == and through compare
// with the arguments reversed, so all four must agree on one strict order.
TEST_P(UpdateOrder, RanksStrictlyBelow) {
  const SemVer a = v(GetParam().a), b = v(GetParam().b);
  EXPECT_TRUE(a < b) << GetParam().a << " < " << GetParam().b;
  EXPECT_TRUE(b > a);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(SemVer::compare(b, a) > 0);
}
INSTANTIATE_TEST_SUITE_P(
    Pairs, UpdateOrder,
    testing::Values(
        // Examples from the semantic-versioning rules.
        Less{"0.1.1", "0.1.2"}, Less{"0.1.1", "0.1.2-beta.1"}, Less{"0.1.1-beta", "0.1.1"},
        Less{"0.1.1", "0.1.1+1"}, Less{"0.1.1", "0.2.0"},
        // Numbers compare as numbers.
        Less{"0.9.0", "0.10.0"}, Less{"1.9.9", "2.0.0"}, Less{"1.2.9", "1.2.10"},
        Less{"18446744073709551614.0.0", "18446744073709551615.0.0"},
        // SemVer 2.0.0 §11 chain.
        Less{"1.0.0-alpha", "1.0.0-alpha.1"}, Less{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        Less{"1.0.0-alpha.beta", "1.0.0-beta"}, Less{"1.0.0-beta", "1.0.0-beta.2"},
        Less{"1.0.0-beta.2", "1.0.0-beta.11"}, Less{"1.0.0-beta.11", "1.0.0-rc.1"}, Less{"1.0.0-rc.1", "1.0.0"},
        // Pre-release corners: numeric below alphanumeric, ASCII order, long numbers.
        Less{"1.0.0-1", "1.0.0-a"}, Less{"1.0.0-9", "1.0.0-10"}, Less{"1.0.0-A", "1.0.0-a"},
        Less{"1.0.0--", "1.0.0-0a"}, Less{"1.0.0-Z", "1.0.0-a"},
        Less{"1.0.0-99999999999999999999", "1.0.0-100000000000000000000"},
        Less{"1.0.0-1a", "1.0.0-a"},
        // Build metadata: the last tie-break.
        Less{"1.0.0", "1.0.0+0"}, Less{"1.0.0+1", "1.0.0+2"}, Less{"1.0.0+2", "1.0.0+10"},
        Less{"1.0.0+9", "1.0.0+a"}, Less{"1.0.0+a", "1.0.0+b"}, Less{"1.0.0+a", "1.0.0+a.1"},
        Less{"1.0.0+1", "1.0.0+01"}, Less{"1.0.0+01", "1.0.0+001"}, Less{"1.0.0+001", "1.0.0+2"},
        Less{"1.0.0+0", "1.0.0+00"}, Less{"1.0.0+00", "1.0.0+1"}, Less{"1.0.0+B", "1.0.0+a"},
        Less{"1.0.0+x.1", "1.0.0+x.a"}, Less{"1.0.0-rc.1+9", "1.0.0"}, Less{"1.0.0-rc.1+z", "1.0.0-rc.2"},
        Less{"1.0.0+99999999999999999999", "1.0.0+100000000000000000000"}));

// precedence drops build metadata entirely, so 0.1.1 and 0.1.1+1 tie, while compare uses it as the
// final tie-break. Pre-release still decides precedence when build metadata is present.
TEST(SemVer, PrecedenceIgnoresBuildMetadataButTheUpdateOrderDoesNot) {
  EXPECT_EQ(SemVer::precedence(v("0.1.1"), v("0.1.1+1")), std::strong_ordering::equal);
  EXPECT_EQ(SemVer::precedence(v("1.0.0+a"), v("1.0.0+b")), std::strong_ordering::equal);
  EXPECT_EQ(SemVer::compare(v("0.1.1"), v("0.1.1+1")), std::strong_ordering::less);
  EXPECT_EQ(SemVer::precedence(v("1.0.0-alpha+x"), v("1.0.0-beta")), std::strong_ordering::less);
}

// Equality follows compare, not precedence: "+1" and "+01" hold the same number yet differ. A
// version built from three numbers equals its parsed text.
TEST(SemVer, EqualOnlyWhenTheTextsAgree) {
  EXPECT_TRUE(v("0.1.1") == v("0.1.1"));
  EXPECT_TRUE(v("0.1.1+7") == v("0.1.1+7"));
  EXPECT_FALSE(v("1.0.0+1") == v("1.0.0+01"));
  EXPECT_EQ(SemVer::compare(v("1.0.0-a.1+b.2"), v("1.0.0-a.1+b.2")), std::strong_ordering::equal);
  EXPECT_EQ(v("1.2.3"), SemVer(1, 2, 3));
}

} // namespace
