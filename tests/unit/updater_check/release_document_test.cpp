// The release document reader (one row per rule and per error text) and the archive choice.
#include <gtest/gtest.h>

#include "shell/components/updater/json_text.h"
#include "shell/updater/release_document.h"

namespace {

using namespace shell::updater;

// Parses, then reads. Text that is not JSON fails the test at once and still returns an error, so
// no document is ever read from it.
shell::Result<ReleaseDocument> read(const std::string &text) {
  auto doc = json_text::parse_document(text);
  EXPECT_TRUE(doc.has_value()) << "not JSON: " << text;
  if (!doc) return shell::make_error("not JSON");
  return read_release_document(*doc);
}

// A complete platform entry, spliced into the documents below.
const char *kEntry = R"({"url":"https://h/a.tar.gz","signature":"sig"})";

// Wraps a platforms value beside a valid version, so only the platforms part is under test.
std::string platforms_doc(const std::string &platforms) {
  return R"({"version":"0.2.0","platforms":)" + platforms + "}";
}

// --- valid documents, one rule each -----------------------------------------------------------

struct Good {
  const char *name;
  std::string text;
  // Expected version.to_string(); any leading v is already gone by then.
  const char *version;                 // printed
  std::optional<std::string> notes;
  // Compared with pub_date->to_string(), which keeps the document's own offset.
  std::optional<std::string> pub_date; // printed RFC 3339
  bool has_platforms;
  // The url of any_platform, the pair built from the top-level url and signature; absent whenever
  // platforms is set.
  std::optional<std::string> any_url;  // when without platforms
};
class ReleaseDocumentGood : public testing::TestWithParam<Good> {};
TEST_P(ReleaseDocumentGood, Reads) {
  const auto &row = GetParam();
  auto doc = read(row.text);
  // On failure the reader's message is printed with the row name.
  ASSERT_TRUE(doc.has_value()) << row.name << ": " << doc.error().text;
  EXPECT_EQ(doc->version.to_string(), row.version) << row.name;
  EXPECT_EQ(doc->notes, row.notes) << row.name;
  // An absent date maps to nullopt so both sides compare as optionals.
  EXPECT_EQ(doc->pub_date ? std::optional<std::string>(doc->pub_date->to_string()) : std::nullopt, row.pub_date)
      << row.name;
  // has_platforms tells an absent or null platforms member apart from an empty object.
  EXPECT_EQ(doc->platforms.has_value(), row.has_platforms) << row.name;
  EXPECT_EQ(doc->any_platform ? std::optional<std::string>(doc->any_platform->url) : std::nullopt, row.any_url)
      << row.name;
}
// One rule per row. Every leading lowercase v is dropped, and name stands in for version. Null
// counts as absent, even as a platforms entry, and unknown or differently cased keys are ignored.
// A repeated key keeps its last value, so the integer version 1 is never checked. With platforms
// present, a top-level url alone is enough. A url is stored normalized: lowercase scheme and host,
// default port 443 dropped, space as %20. pub_date keeps its offset, and empty notes and signature
// are accepted.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReleaseDocumentGood,
    testing::Values(
        Good{"full document", R"({"version":"0.2.0","notes":"n","pub_date":"2024-05-01T12:30:00Z","platforms":{"linux-x86_64-app":)" + std::string(kEntry) + "}}",
             "0.2.0", "n", "2024-05-01T12:30:00Z", true, std::nullopt},
        Good{"leading v removed", R"({"version":"v0.2.0","url":"https://h/a","signature":"s"})", "0.2.0", {}, {}, false, "https://h/a"},
        Good{"every leading v removed", R"({"version":"vv0.2.0","url":"https://h/a","signature":"s"})", "0.2.0", {}, {}, false, "https://h/a"},
        Good{"name accepted for version", R"({"name":"0.2.0","url":"https://h/a","signature":"s"})", "0.2.0", {}, {}, false, "https://h/a"},
        Good{"build metadata kept", R"({"version":"0.1.1+1","url":"https://h/a","signature":"s"})", "0.1.1+1", {}, {}, false, "https://h/a"},
        Good{"null counts as absent", R"({"version":"0.2.0","notes":null,"pub_date":null,"platforms":null,"url":"https://h/a","signature":"s"})",
             "0.2.0", {}, {}, false, "https://h/a"},
        Good{"null entry counts as absent", R"({"version":"0.2.0","platforms":{"x":null}})", "0.2.0", {}, {}, true, {}},
        Good{"null name beside version", R"({"version":"0.2.0","name":null,"url":"https://h/a","signature":"s"})", "0.2.0", {}, {}, false, "https://h/a"},
        Good{"unknown keys ignored", R"({"version":"0.2.0","url":"https://h/a","signature":"s","extra":{"a":[1]},"Version":5})",
             "0.2.0", {}, {}, false, "https://h/a"},
        Good{"repeated key keeps its last value", R"({"version":1,"version":"0.3.0","url":"x","url":"https://h/b","signature":"s"})",
             "0.3.0", {}, {}, false, "https://h/b"},
        Good{"repeated name keeps its last value", R"({"name":"0.2.0","name":"0.4.0","url":"https://h/a","signature":"s"})",
             "0.4.0", {}, {}, false, "https://h/a"},
        Good{"platforms: top-level url and signature ignored", R"({"version":"0.2.0","platforms":{},"url":"https://h/a"})",
             "0.2.0", {}, {}, true, {}},
        Good{"url kept as parsed", R"({"version":"0.2.0","url":"HTTPS://H:443/a b","signature":"s"})", "0.2.0", {}, {}, false, "https://h/a%20b"},
        Good{"pub_date with offset", R"({"version":"0.2.0","pub_date":"2024-05-01T15:30:00.25+03:00","url":"https://h/a","signature":"s"})",
             "0.2.0", {}, "2024-05-01T15:30:00.25+03:00", false, "https://h/a"},
        Good{"empty notes", R"({"version":"0.2.0","notes":"","url":"https://h/a","signature":""})", "0.2.0", "", {}, false, "https://h/a"}));

// Every entry is read and kept, whichever system its key names; choosing among them is left to
// choose_archive.
TEST(ReleaseDocument, EntriesForOtherSystemsAreReadToo) {
  auto doc = read(platforms_doc(R"({"darwin-x86_64":{"url":"https://h/m","signature":"ms"},"linux-x86_64":)" +
                                std::string(kEntry) + "}"));
  ASSERT_TRUE(doc.has_value()) << doc.error().text;
  ASSERT_EQ(doc->platforms->size(), 2u);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(doc->platforms->at("darwin-x86_64"), (PlatformEntry{"https://h/m", "ms"}));
  EXPECT_EQ(doc->platforms->at("linux-x86_64"), (PlatformEntry{"https://h/a.tar.gz", "sig"}));
}

// --- invalid documents: every error text --------------------------------------------------------

struct Bad {
  const char *name;
  std::string text;
  // The whole message, compared exactly; where it names a value it uses the same wording as
  // json_text::describe.
  const char *error;
};
class ReleaseDocumentBad : public testing::TestWithParam<Bad> {};
// Failures surface in a fixed order, shown by the last rows. First, while members are read in key
// order, come wrong types, bad url values and version beside name. Then come a missing version,
// the version's semver, pub_date, a missing url and finally a missing signature.
TEST_P(ReleaseDocumentBad, GivesTheReadersText) {
  const auto &row = GetParam();
  auto doc = read(row.text);
  ASSERT_FALSE(doc.has_value()) << row.name;
  EXPECT_EQ(doc.error().text, row.error) << row.name;
}
// A type error names the value and the expected type, with struct ReleaseDocument or struct
// PlatformEntry for objects. A null version reads as missing, and version with name is a duplicate
// even when equal. Only lowercase v is stripped, so v alone leaves an empty string. pub_date
// errors prefix the date parser's text, and url errors put the URL parser's message after
// expected. Each entry is checked, other systems too, url before signature. The top-level url is
// checked even beside platforms, but url and signature are required only without platforms.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReleaseDocumentBad,
    testing::Values(
        Bad{"not an object", R"("0.2.0")", "invalid type: string \"0.2.0\", expected struct ReleaseDocument"},
        Bad{"an array", R"(["0.2.0"])", "invalid type: sequence, expected struct ReleaseDocument"},
        Bad{"null", "null", "invalid type: null, expected struct ReleaseDocument"},
        Bad{"empty object", "{}", "missing field `version`"},
        Bad{"version missing", R"({"url":"https://h/a","signature":"s"})", "missing field `version`"},
        Bad{"version null", R"({"version":null,"url":"https://h/a","signature":"s"})", "missing field `version`"},
        Bad{"version and name together", R"({"version":"0.2.0","name":"0.2.0","url":"https://h/a","signature":"s"})",
            "duplicate field `version`"},
        Bad{"version not a string", R"({"version":2})", "invalid type: integer `2`, expected a string"},
        Bad{"version a float", R"({"version":0.2})", "invalid type: floating point `0.2`, expected a string"},
        Bad{"version an object", R"({"version":{}})", "invalid type: map, expected a string"},
        Bad{"version not semver", R"({"version":"0.2"})", "unexpected end of input while parsing minor version number"},
        Bad{"version only v", R"({"version":"v"})", "empty string, expected a semver version"},
        Bad{"version with space", R"({"version":" 0.2.0"})", "unexpected character ' ' while parsing major version number"},
        Bad{"version with capital V", R"({"version":"V0.2.0"})", "unexpected character 'V' while parsing major version number"},
        Bad{"name not semver", R"({"name":"latest"})", "unexpected character 'l' while parsing major version number"},
        Bad{"notes not a string", R"({"version":"0.2.0","notes":["a"]})", "invalid type: sequence, expected a string"},
        Bad{"pub_date not a string", R"({"version":"0.2.0","pub_date":1714566600})",
            "invalid type: integer `1714566600`, expected a string"},
        Bad{"pub_date a word", R"({"version":"0.2.0","pub_date":"yesterday","url":"https://h/a","signature":"s"})",
            "invalid value for `pub_date`: the 'year' component could not be parsed"},
        Bad{"pub_date a date without time", R"({"version":"0.2.0","pub_date":"2024-05-01","url":"https://h/a","signature":"s"})",
            "invalid value for `pub_date`: a character literal was not valid"},
        Bad{"pub_date out of range", R"({"version":"0.2.0","pub_date":"2024-02-30T00:00:00Z","url":"https://h/a","signature":"s"})",
            "invalid value for `pub_date`: day must be in the range 1..=29, given values of other parameters"},
        Bad{"platforms not an object", R"({"version":"0.2.0","platforms":[]})", "invalid type: sequence, expected a map"},
        Bad{"entry not an object", platforms_doc(R"({"linux-x86_64":"https://h/a"})"),
            "invalid type: string \"https://h/a\", expected struct PlatformEntry"},
        Bad{"entry without signature", platforms_doc(R"({"linux-x86_64":{"url":"https://h/a"}})"), "missing field `signature`"},
        Bad{"entry for another system without signature",
            platforms_doc(R"({"windows-x86_64":{"url":"https://h/w"},"linux-x86_64":)" + std::string(kEntry) + "}"),
            "missing field `signature`"},
        Bad{"entry without url", platforms_doc(R"({"linux-x86_64":{"signature":"s"}})"), "missing field `url`"},
        Bad{"entry without both", platforms_doc(R"({"linux-x86_64":{}})"), "missing field `url`"},
        Bad{"entry url null", platforms_doc(R"({"linux-x86_64":{"url":null,"signature":"s"}})"), "missing field `url`"},
        Bad{"entry url relative", platforms_doc(R"({"linux-x86_64":{"url":"a.tar.gz","signature":"s"}})"),
            "invalid value: string \"a.tar.gz\", expected relative URL without a base"},
        Bad{"entry url bad port", platforms_doc(R"({"linux-x86_64":{"url":"https://h:99999/","signature":"s"}})"),
            "invalid value: string \"https://h:99999/\", expected invalid port number"},
        Bad{"entry url not a string", platforms_doc(R"({"linux-x86_64":{"url":1,"signature":"s"}})"),
            "invalid type: integer `1`, expected a string representing an URL"},
        Bad{"entry signature not a string", platforms_doc(R"({"linux-x86_64":{"url":"https://h/a","signature":true}})"),
            "invalid type: boolean `true`, expected a string"},
        Bad{"top-level url not a URL", R"({"version":"0.2.0","url":"/a.tar.gz","signature":"s"})",
            "invalid value: string \"/a.tar.gz\", expected relative URL without a base"},
        Bad{"top-level url checked even with platforms", R"({"version":"0.2.0","platforms":{},"url":"nope"})",
            "invalid value: string \"nope\", expected relative URL without a base"},
        Bad{"top-level url not a string", R"({"version":"0.2.0","url":1.5})",
            "invalid type: floating point `1.5`, expected a string representing an URL"},
        Bad{"top-level signature not a string", R"({"version":"0.2.0","url":"https://h/a","signature":-3})",
            "invalid type: integer `-3`, expected a string"},
        Bad{"url missing without platforms", R"({"version":"0.2.0","signature":"s"})",
            "the `url` field was not set on the updater response"},
        Bad{"url null without platforms", R"({"version":"0.2.0","url":null,"signature":"s"})",
            "the `url` field was not set on the updater response"},
        Bad{"signature missing without platforms", R"({"version":"0.2.0","url":"https://h/a"})",
            "the `signature` field was not set on the updater response"},
        Bad{"both missing: url first", R"({"version":"0.2.0"})", "the `url` field was not set on the updater response"},
        // The order in which failures are found.
        Bad{"wrong type before missing version", R"({"notes":1})", "invalid type: integer `1`, expected a string"},
        Bad{"duplicate version before missing url", R"({"name":"0.2.0","version":"0.2.0"})",
            "duplicate field `version`"},
        Bad{"members in key order", R"({"version":"x","notes":1})", "invalid type: integer `1`, expected a string"},
        Bad{"wrong value before missing version", R"({"url":"nope"})",
            "invalid value: string \"nope\", expected relative URL without a base"},
        Bad{"missing version before pub_date", R"({"pub_date":"yesterday"})", "missing field `version`"},
        Bad{"pub_date before missing url", R"({"version":"0.2.0","pub_date":"yesterday"})",
            "invalid value for `pub_date`: the 'year' component could not be parsed"},
        Bad{"bad version before bad pub_date", R"({"version":"x","pub_date":"yesterday"})",
            "unexpected character 'x' while parsing major version number"}));

// --- the archive choice -----------------------------------------------------------------------

const std::vector<std::string> kLinuxKeys = {"linux-x86_64-app", "linux-x86_64"};
// Key lists as a running build would try them, with the bundle key before the plain target-arch
// key.
const std::vector<std::string> kMacKeys = {"darwin-x86_64-app", "darwin-x86_64"};

struct Choice {
  const char *name;
  std::string text;
  std::vector<std::string> keys;
  const char *key;   // chosen key, or nullptr when none is found
  // Expected url of the chosen entry; unused when key is nullptr.
  const char *url;
};
class ArchiveChoice : public testing::TestWithParam<Choice> {};
TEST_P(ArchiveChoice, TakesTheFirstKeyFound) {
  const auto &row = GetParam();
  auto doc = read(row.text);
  ASSERT_TRUE(doc.has_value()) << row.name << ": " << doc.error().text;
  // On success the result holds the matched key and its entry; on failure it holds an error
  // listing every key tried.
  auto chosen = choose_archive(*doc, row.keys);
  if (!row.key) {
    ASSERT_FALSE(chosen.has_value()) << row.name;
    // Rebuilds the list as the error prints it: kLinuxKeys gives ["linux-x86_64-app",
    // "linux-x86_64"], each key quoted and joined by a comma and space.
    std::string list = "[";
    for (std::size_t i = 0; i < row.keys.size(); ++i) list += (i ? ", \"" : "\"") + row.keys[i] + "\"";
    list += "]";
    EXPECT_EQ(chosen.error().text,
              "None of the fallback platforms `" + list + "` were found in the response `platforms` object");
    // Rows with no expected key end here, since the remaining checks read the chosen entry.
    return;
  }
  ASSERT_TRUE(chosen.has_value()) << row.name << ": " << chosen.error().text;
  EXPECT_EQ(chosen->key, row.key) << row.name;
  EXPECT_EQ(chosen->entry.url, row.url) << row.name;
}
// Preference follows the key list, not document order. Keys match exactly, so a case change or
// trailing space prevents a match, and entries for other systems are never taken. An empty
// platforms object finds nothing even beside a top-level url, since the top-level pair serves,
// under the first key, only when platforms is absent.
INSTANTIATE_TEST_SUITE_P(
    Documents, ArchiveChoice,
    testing::Values(
        Choice{"bundle key first", platforms_doc(R"({"linux-x86_64":{"url":"https://h/plain","signature":"s"},"linux-x86_64-app":{"url":"https://h/app","signature":"s"}})"),
               kLinuxKeys, "linux-x86_64-app", "https://h/app"},
        Choice{"only the plain key", platforms_doc(R"({"linux-x86_64":{"url":"https://h/plain","signature":"s"}})"),
               kLinuxKeys, "linux-x86_64", "https://h/plain"},
        Choice{"a Linux build never takes the macOS archive",
               platforms_doc(R"({"darwin-x86_64-app":{"url":"https://h/mac","signature":"s"},"darwin-x86_64":{"url":"https://h/mac2","signature":"s"}})"),
               kLinuxKeys, nullptr, nullptr},
        Choice{"macOS keys on macOS", platforms_doc(R"({"darwin-x86_64":{"url":"https://h/mac","signature":"s"}})"),
               kMacKeys, "darwin-x86_64", "https://h/mac"},
        Choice{"keys compared exactly", platforms_doc(R"({"Linux-x86_64":{"url":"https://h/a","signature":"s"},"linux-x86_64 ":{"url":"https://h/b","signature":"s"}})"),
               kLinuxKeys, nullptr, nullptr},
        Choice{"empty platforms", platforms_doc("{}"), kLinuxKeys, nullptr, nullptr},
        Choice{"platforms with top-level url still finds none", R"({"version":"0.2.0","platforms":{},"url":"https://h/top","signature":"s"})",
               kLinuxKeys, nullptr, nullptr},
        Choice{"without platforms the top-level pair serves the first key", R"({"version":"0.2.0","url":"https://h/top","signature":"s"})",
               kLinuxKeys, "linux-x86_64-app", "https://h/top"}));

} // namespace
