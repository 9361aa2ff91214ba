// The updater's JSON reader: what counts as a JSON body, and how values are named in errors.
#include <gtest/gtest.h>

#include <string>

#include "shell/components/updater/json_text.h"

namespace {

namespace jt = shell::updater::json_text;
using nlohmann::json;

// One input text and whether parse_document must accept it as a whole JSON body.
struct Body {
  std::string text;
  bool is_json;
};
class JsonBodies : public testing::TestWithParam<Body> {};
TEST_P(JsonBodies, AreJsonOrNot) {
  // Only acceptance is compared, not the parsed value; the text is streamed after the check so a
  // failing row names its input.
  EXPECT_EQ(jt::parse_document(GetParam().text).has_value(), GetParam().is_json) << GetParam().text;
}
// Any JSON value may stand alone, with whitespace around it. Refused: empty or blank text,
// anything after the value (including a NUL kept by the explicit length 8), comments, single
// quotes, trailing commas, stray or malformed bytes, a lone surrogate escape, raw control
// characters, NaN, and numbers beyond double range. Nesting stops at 127 levels, so 128 fails, as
// do 100000 unclosed brackets.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonBodies,
    testing::Values(Body{"{}", true}, Body{" \t\r\n{\"a\":1} \n", true}, Body{"[]", true}, Body{"null", true},
                    Body{"\"x\"", true}, Body{"12", true}, Body{"", false}, Body{"   ", false},
                    Body{"<!doctype html><html></html>", false}, Body{"{\"a\":1} x", false},
                    Body{"{\"a\":1}{}", false}, Body{"{'a':1}", false}, Body{"{\"a\":1,}", false},
                    Body{"\xEF\xBB\xBF{}", false}, Body{"{\"a\":\"\xFF\"}", false},
                    Body{"{\"a\":\"\\ud800\"}", false}, Body{"{\"a\":\"\x01\"}", false}, Body{"1e400", false},
                    Body{"-1e400", false}, Body{std::string("{\"a\":1}\0", 8), false}, Body{"/* c */ {}", false},
                    Body{"NaN", false}, Body{std::string(127, '[') + std::string(127, ']'), true},
                    Body{std::string(128, '[') + std::string(128, ']'), false},
                    Body{std::string(100000, '['), false}));

// A repeated key replaces the earlier member whole, at any depth: the inner x ends as the object,
// and the integer version is gone.
TEST(JsonDocument, RepeatedKeyKeepsItsLastValue) {
  auto doc = jt::parse_document(R"({"version":1,"a":{"x":1,"x":{"y":2}},"version":"0.2.0"})");
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ((*doc)["version"], "0.2.0");
  EXPECT_EQ((*doc)["a"]["x"]["y"], 2);
  EXPECT_EQ(doc->size(), 2u);
}

// An integer keeps an integer kind while it fits. Non-negative ones up to 2^64-1 are unsigned, and
// negative ones down to the signed 64-bit minimum are signed. One past either end becomes a float
// instead of failing.
TEST(JsonDocument, NumbersKeepTheirKind) {
  auto doc = jt::parse_document(R"([1, -1, 1.5, 18446744073709551615, 18446744073709551616, -9223372036854775809])");
  ASSERT_TRUE(doc.has_value());
  EXPECT_TRUE((*doc)[0].is_number_unsigned());
  EXPECT_TRUE((*doc)[1].is_number_integer() && !(*doc)[1].is_number_unsigned());
  EXPECT_TRUE((*doc)[2].is_number_float());
  EXPECT_TRUE((*doc)[3].is_number_unsigned());
  EXPECT_TRUE((*doc)[4].is_number_float());
  EXPECT_TRUE((*doc)[5].is_number_float());
}

struct Described {
  const char *json_text;
  const char *description;
};
class JsonDescribe : public testing::TestWithParam<Described> {};
TEST_P(JsonDescribe, NamesTheValue) {
  auto doc = jt::parse_document(GetParam().json_text);
  ASSERT_TRUE(doc.has_value()) << GetParam().json_text;
  // describe returns the phrase that error texts use to name a value.
  EXPECT_EQ(jt::describe(*doc), GetParam().description);
}
INSTANTIATE_TEST_SUITE_P(
    Values, JsonDescribe,
    testing::Values(Described{"null", "null"}, Described{"true", "boolean `true`"},
                    Described{"false", "boolean `false`"}, Described{"5", "integer `5`"},
                    Described{"-5", "integer `-5`"}, Described{"18446744073709551615", "integer `18446744073709551615`"},
                    Described{"1.5", "floating point `1.5`"}, Described{"1.0", "floating point `1.0`"},
                    Described{"-2.25", "floating point `-2.25`"}, Described{"1e300", "floating point `1e300`"},
                    Described{"1.5e300", "floating point `1.5e300`"}, Described{"1e-7", "floating point `1e-7`"},
                    Described{"0.0001", "floating point `0.0001`"}, Described{"123.0e5", "floating point `12300000.0`"},
                    Described{"1e16", "floating point `1e16`"}, Described{"1e15", "floating point `1000000000000000.0`"},
                    Described{"18446744073709551616", "floating point `1.8446744073709552e19`"},
                    Described{"0.1", "floating point `0.1`"}, Described{"-0.0", "floating point `-0.0`"},
                    Described{"\"v0.2\"", "string \"v0.2\""}, Described{R"("a\"b\\c\nd\te\u0001")", R"(string "a\"b\\c\nd\te\u{1}")"},
                    Described{"\"\xC3\xBC\"", "string \"\xC3\xBC\""}, Described{"[1]", "sequence"},
                    Described{"{}", "map"}));

// Each helper returns an error whose text is the full message; invalid_type and invalid_value name
// the value as describe does and append the expectation unchanged.
TEST(JsonText, ErrorTexts) {
  EXPECT_EQ(jt::invalid_type(json(1), "a string").text, "invalid type: integer `1`, expected a string");
  EXPECT_EQ(jt::invalid_value(json("x"), "relative URL without a base").text,
            "invalid value: string \"x\", expected relative URL without a base");
  EXPECT_EQ(jt::missing_field("version").text, "missing field `version`");
  EXPECT_EQ(jt::duplicate_field("version").text, "duplicate field `version`");
}

} // namespace
