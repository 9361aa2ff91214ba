// The updater's settings entry and its registration errors (A1).
#include <gtest/gtest.h>

#include "shell/updater/settings.h"
#include "shell/updater/updater.h"

namespace {

using nlohmann::json;
using shell::updater::read_settings;

// An opaque key string; the tests only check that it is stored as given.
const char *kPubkey = "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkK";

// An entry shaped like a real configuration; the three dangerous flags read as false when their
// keys are absent.
TEST(UpdaterSettings, TheConfigurationsEntryReads) {
  const json entry = {{"endpoints", {"https://kovrem.dunroyazilim.com/masaustu/latest.json"}},
                      {"pubkey", kPubkey},
                      {"windows", {{"installMode", "passive"}}}};
  auto s = read_settings(entry);
  ASSERT_TRUE(s.has_value()) << s.error().text;
  ASSERT_EQ(s->endpoints.size(), 1u);
  EXPECT_EQ(s->endpoints[0], "https://kovrem.dunroyazilim.com/masaustu/latest.json");
  EXPECT_EQ(s->pubkey, kPubkey);
  ASSERT_TRUE(s->windows.has_value());
  EXPECT_EQ(s->windows->install_mode, "passive");
  EXPECT_FALSE(s->dangerous_insecure_transport_protocol);
  EXPECT_FALSE(s->dangerous_accept_invalid_certs);
  EXPECT_FALSE(s->dangerous_accept_invalid_hostnames);
}

// Endpoints are stored as serialized URLs: the scheme is lowercased, the default port 443 is
// dropped, and braces are percent-encoded in the path but left as written in the query.
TEST(UpdaterSettings, EndpointsAreKeptAsParsedUrls) {
  const json entry = {{"endpoints", {"HTTPS://H/{{target}}/{{arch}}?v={{current_version}}", "https://h:443/b"}},
                      {"pubkey", "k"}};
  auto s = read_settings(entry);
  ASSERT_TRUE(s.has_value()) << s.error().text;
  EXPECT_EQ(s->endpoints[0], "https://h/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D?v={{current_version}}");
  EXPECT_EQ(s->endpoints[1], "https://h/b");
}

// Keys are accepted in both kebab-case and camelCase, and unknown keys such as "headers" and
// "unknown" are ignored. An http endpoint passes once the insecure-transport flag is true, and the
// install mode "BasicUI" is stored as "basicUi".
TEST(UpdaterSettings, OptionalKeysAndAliases) {
  auto s = read_settings(json::parse(R"({"pubkey":"k","dangerous-insecure-transport-protocol":true,
      "endpoints":["http://h/x"],"dangerousAcceptInvalidCerts":true,"dangerousAcceptInvalidHostnames":false,
      "windows":{"install-mode":"BasicUI","installerArgs":["/a"]},"headers":{"X":"y"},"unknown":[1,2]})"));
  ASSERT_TRUE(s.has_value()) << s.error().text;
  EXPECT_TRUE(s->dangerous_insecure_transport_protocol);
  EXPECT_TRUE(s->dangerous_accept_invalid_certs);
  EXPECT_EQ(s->windows->install_mode, "basicUi");
  EXPECT_EQ(s->windows->installer_args, std::vector<std::string>{"/a"});
  EXPECT_EQ(s->endpoints[0], "http://h/x");

  // Only pubkey is required: a missing endpoints list reads as empty and a null windows as absent.
  auto minimal = read_settings(json::parse(R"({"pubkey":"k","windows":null})"));
  ASSERT_TRUE(minimal.has_value());
  EXPECT_TRUE(minimal->endpoints.empty());
  EXPECT_FALSE(minimal->windows.has_value());
}

// One row: a JSON entry text and the exact error the reader must give for it.
struct Bad {
  const char *entry;
  const char *error;
};
class UpdaterSettingsErrors : public testing::TestWithParam<Bad> {};
// The entry text is parsed as JSON first, so each row exercises only the reader; its message must
// match exactly.
TEST_P(UpdaterSettingsErrors, GiveTheReadersText) {
  auto s = read_settings(json::parse(GetParam().entry));
  ASSERT_FALSE(s.has_value()) << GetParam().entry;
  EXPECT_EQ(s.error().text, GetParam().error);
}
INSTANTIATE_TEST_SUITE_P(
    Entries, UpdaterSettingsErrors,
    testing::Values(
        Bad{R"(null)", "invalid type: null, expected struct Config"},
        Bad{R"("x")", "invalid type: string \"x\", expected struct Config"},
        Bad{R"([])", "invalid type: sequence, expected struct Config"},
        Bad{R"({})", "missing field `pubkey`"},
        Bad{R"({"endpoints":["https://h/"]})", "missing field `pubkey`"},
        Bad{R"({"pubkey":1})", "invalid type: integer `1`, expected a string"},
        Bad{R"({"pubkey":null})", "invalid type: null, expected a string"},
        Bad{R"({"pubkey":"k","endpoints":"https://h/"})", "invalid type: string \"https://h/\", expected a sequence"},
        Bad{R"({"pubkey":"k","endpoints":null})", "invalid type: null, expected a sequence"},
        Bad{R"({"pubkey":"k","endpoints":[1]})", "invalid type: integer `1`, expected a string representing an URL"},
        Bad{R"({"pubkey":"k","endpoints":["latest.json"]})",
            "invalid value: string \"latest.json\", expected relative URL without a base"},
        Bad{R"({"pubkey":"k","endpoints":["https://"]})", "invalid value: string \"https://\", expected empty host"},
        Bad{R"({"pubkey":"k","endpoints":["http://h/latest.json"]})",
            "The configured updater endpoint must use a secure protocol like `https`."},
        Bad{R"({"pubkey":"k","endpoints":["https://h/a","ftp://h/b"]})",
            "The configured updater endpoint must use a secure protocol like `https`."},
        Bad{R"({"pubkey":"k","endpoints":["http://h/"],"dangerousInsecureTransportProtocol":false})",
            "The configured updater endpoint must use a secure protocol like `https`."},
        Bad{R"({"pubkey":"k","dangerousInsecureTransportProtocol":"yes"})",
            "invalid type: string \"yes\", expected a boolean"},
        Bad{R"({"pubkey":"k","dangerousInsecureTransportProtocol":true,"dangerous-insecure-transport-protocol":true})",
            "duplicate field `dangerousInsecureTransportProtocol`"},
        Bad{R"({"pubkey":"k","dangerousAcceptInvalidCerts":1})", "invalid type: integer `1`, expected a boolean"},
        Bad{R"({"pubkey":"k","dangerousAcceptInvalidHostnames":null})", "invalid type: null, expected a boolean"},
        Bad{R"({"pubkey":"k","windows":"passive"})", "invalid type: string \"passive\", expected struct WindowsConfig"},
        Bad{R"({"pubkey":"k","windows":{"installMode":"loud"}})", "unknown update install mode 'loud'"},
        Bad{R"({"pubkey":"k","windows":{"installMode":1}})", "invalid type: integer `1`, expected a string"},
        Bad{R"({"pubkey":"k","windows":{"installerArgs":"x"}})", "invalid type: string \"x\", expected a sequence"},
        // Members are read in key order: "endpoints" comes before "pubkey".
        Bad{R"({"pubkey":1,"endpoints":[2]})", "invalid type: integer `2`, expected a string representing an URL"}));

// from_settings puts "failed to initialize component `updater`: " before the reader's message, and
// the same entry with an https endpoint succeeds.
TEST(UpdaterRegistration, ErrorNamesTheEntryThenTheReadersText) {
  auto u = shell::updater::Updater::from_settings(json::parse(R"({"endpoints":["http://h/"],"pubkey":"k"})"),
                                                  shell::SemVer(0, 1, 1));
  ASSERT_FALSE(u.has_value());
  EXPECT_EQ(u.error().text, "failed to initialize component `updater`: The configured updater endpoint must use a "
                            "secure protocol like `https`.");
  auto missing = shell::updater::Updater::from_settings(json::object(), shell::SemVer(0, 1, 1));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text, "failed to initialize component `updater`: missing field `pubkey`");
  auto ok = shell::updater::Updater::from_settings(json::parse(R"({"endpoints":["https://h/"],"pubkey":"k"})"),
                                                   shell::SemVer(0, 1, 1));
  EXPECT_TRUE(ok.has_value());
}

} // namespace
