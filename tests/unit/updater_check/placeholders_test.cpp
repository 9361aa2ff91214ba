// Placeholder replacement in endpoint addresses and the running version's encoding.
#include <gtest/gtest.h>

#include "shell/updater/placeholders.h"
#include "shell/updater/settings.h"

namespace {

using namespace shell::updater;

// Fields in order are target, arch, bundle type, then the archive keys tried, bundle key first;
// the replacement rows below show which placeholder each fills.
const Platform kLinux{"linux", "x86_64", "app", {"linux-x86_64-app", "linux-x86_64"}};
const Platform kMac{"darwin", "x86_64", "app", {"darwin-x86_64-app", "darwin-x86_64"}};

struct Encoded {
  std::string in;
  std::string out;
};
class VersionEncoding : public testing::TestWithParam<Encoded> {};
// In these rows only +, bytes below 0x20 and bytes from 0x7F up become %XX with uppercase hex;
// spaces and URL punctuation stay, so 0.1.1+7 gives 0.1.1%2B7.
TEST_P(VersionEncoding, Encodes) { EXPECT_EQ(encode_version(GetParam().in), GetParam().out); }
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionEncoding,
    testing::Values(Encoded{"0.1.1", "0.1.1"}, Encoded{"0.1.1+7", "0.1.1%2B7"},
                    Encoded{"1.0.0-beta.1+a.b", "1.0.0-beta.1%2Ba.b"}, Encoded{"a b/?#&=%~", "a b/?#&=%~"},
                    Encoded{std::string("\x00\x1f\x7f", 3), "%00%1F%7F"}, Encoded{"\xC3\xBC", "%C3%BC"},
                    Encoded{"++", "%2B%2B"}));

struct Replaced {
  const char *endpoint; // as configured
  const char *version;  // running version text
  const Platform *platform;
  const char *address;  // after reading the settings and replacing
};
class PlaceholderReplacement : public testing::TestWithParam<Replaced> {};
TEST_P(PlaceholderReplacement, ReplacesInPathAndQuery) {
  const auto &row = GetParam();
  // The endpoint goes through the settings reader first, as at registration.
  auto settings = read_settings({{"endpoints", {row.endpoint}}, {"pubkey", "k"}});
  ASSERT_TRUE(settings.has_value()) << settings.error().text;
  // The version is encoded first, so replace_placeholders inserts it unchanged.
  EXPECT_EQ(replace_placeholders(settings->endpoints[0], encode_version(row.version), *row.platform), row.address);
}
// The settings reader leaves braces in the path percent-encoded, so both %7B%7Bname%7D%7D and
// literal {{name}} are replaced. Every occurrence is replaced, while unknown names and single
// braces stay encoded.
INSTANTIATE_TEST_SUITE_P(
    Endpoints, PlaceholderReplacement,
    testing::Values(
        Replaced{"https://h/{{target}}/{{arch}}/{{current_version}}", "0.1.1", &kLinux, "https://h/linux/x86_64/0.1.1"},
        Replaced{"https://h/{{target}}/{{arch}}/{{current_version}}", "0.1.1", &kMac, "https://h/darwin/x86_64/0.1.1"},
        Replaced{"https://h/{{target}}/{{arch}}/{{current_version}}", "0.1.1+7", &kLinux, "https://h/linux/x86_64/0.1.1%2B7"},
        Replaced{"https://h/u?t={{target}}&a={{arch}}&v={{current_version}}&b={{bundle_type}}", "0.1.1+7", &kLinux,
                 "https://h/u?t=linux&a=x86_64&v=0.1.1%2B7&b=app"},
        Replaced{"https://h/{{bundle_type}}/{{target}}-{{target}}?x={{arch}}{{arch}}", "0.1.1", &kLinux,
                 "https://h/app/linux-linux?x=x86_64x86_64"},
        Replaced{"https://h/masaustu/latest.json", "0.1.1", &kLinux, "https://h/masaustu/latest.json"},
        Replaced{"https://h/{{unknown}}/{target}", "0.1.1", &kLinux, "https://h/%7B%7Bunknown%7D%7D/%7Btarget%7D"}));

TEST(PlaceholderReplacement, OrderIsPathFormsThenQueryForms) {
  // A replaced value is not scanned again; the path forms go first, in the order given.
  const Platform odd{"{{arch}}", "A", "B", {}};
  // The encoded target gives {{arch}}, the literal target then gives {{arch}} too, and the later
  // arch pass turns both into A.
  EXPECT_EQ(replace_placeholders("x/%7B%7Btarget%7D%7D/{{target}}", "1", odd), "x/A/A");
  const Platform odd2{"%7B%7Barch%7D%7D", "A", "B", {}};
  // Here the inserted value has the encoded form, but the encoded pass is already over, so it
  // survives as plain text.
  EXPECT_EQ(replace_placeholders("{{target}}", "1", odd2), "%7B%7Barch%7D%7D");
}

} // namespace
