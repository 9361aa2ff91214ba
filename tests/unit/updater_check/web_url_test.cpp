// Absolute URLs as the WHATWG URL Standard parses and serializes them.
#include <gtest/gtest.h>

#include "shell/web_url.h"

namespace {

using shell::parse_web_url;

// One row: input text and the exact serialization expected for it.
struct Good {
  const char *input;
  const char *serialized;
};
class WebUrlGood : public testing::TestWithParam<Good> {};
// The error text is streamed only when the assertion fails, which here means the parse gave no
// value.
TEST_P(WebUrlGood, Serializes) {
  auto url = parse_web_url(GetParam().input);
  ASSERT_TRUE(url.has_value()) << GetParam().input << ": " << url.error().text;
  EXPECT_EQ(url->serialize(), GetParam().serialized) << GetParam().input;
}
// Scheme and host are lowercased, path case is kept, an empty path becomes "/", and a default port
// is dropped, so ":00443" (443) and an empty ":" vanish. A special query keeps '`' and braces but
// encodes '\''. Dot segments, including "%2e%2E", never climb above the root, backslashes count as
// slashes, and tabs and newlines are removed anywhere. Only the last '@' ends user info. IPv4
// parts may be hex or octal, and a lone number fills all 32 bits: 2130706433 = 127·2^24 + 1. IPv6
// compresses the first longest zero run and prints embedded IPv4 as hex: 192.168 gives c0a8.
INSTANTIATE_TEST_SUITE_P(
    Inputs, WebUrlGood,
    testing::Values(
        Good{"https://panel.kovrem.test/masaustu/latest.json", "https://panel.kovrem.test/masaustu/latest.json"},
        Good{"HTTPS://Panel.Kovrem.TEST/A", "https://panel.kovrem.test/A"},
        Good{"https://host", "https://host/"},
        Good{"https://host:443/x", "https://host/x"},
        Good{"http://host:80/x", "http://host/x"},
        Good{"https://host:8443/x", "https://host:8443/x"},
        Good{"https://host:/x", "https://host/x"},
        Good{"https://host:00443/x", "https://host/x"},
        // Braces: percent-encoded in a path, kept in a query.
        Good{"https://h/{{target}}/{{arch}}/{{current_version}}",
             "https://h/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D"},
        Good{"https://h/u?v={{current_version}}&t={{target}}", "https://h/u?v={{current_version}}&t={{target}}"},
        Good{"https://h/a b?c d#e f", "https://h/a%20b?c%20d#e%20f"},
        Good{"https://h/a\"<>`?\"<>'`#\"<>`'", "https://h/a%22%3C%3E%60?%22%3C%3E%27`#%22%3C%3E%60'"},
        Good{"foo://h/?'", "foo://h/?'"},
        Good{"https://h/%7b%zz", "https://h/%7b%zz"},
        Good{"https://h/\xC3\xA9", "https://h/%C3%A9"},
        // Dot segments and backslashes.
        Good{"https://h/a/./b/../c", "https://h/a/c"},
        Good{"https://h/a/b/..", "https://h/a/"},
        Good{"https://h/a/%2e%2E/b", "https://h/b"},
        Good{"https://h/../../x", "https://h/x"},
        Good{"https:\\\\h\\a\\b", "https://h/a/b"},
        Good{"https:h/x", "https://h/x"},
        Good{"https:///h/x", "https://h/x"},
        Good{"  https://h/x \n", "https://h/x"},
        Good{"ht\ttps://h/\nx", "https://h/x"},
        // User information.
        Good{"https://user:pa ss@h/", "https://user:pa%20ss@h/"},
        Good{"https://a@b@h/", "https://a%40b@h/"},
        // Hosts: IPv4 forms, IPv6, IDNA.
        Good{"http://127.0.0.1/", "http://127.0.0.1/"},
        Good{"http://0x7f.1/", "http://127.0.0.1/"},
        Good{"http://2130706433/", "http://127.0.0.1/"},
        Good{"http://0177.0.0.1/", "http://127.0.0.1/"},
        Good{"http://127.0.0.1./", "http://127.0.0.1/"},
        Good{"http://[::1]:8080/", "http://[::1]:8080/"},
        Good{"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
        Good{"http://[2001:DB8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
        Good{"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
        Good{"http://[1:0::]/", "http://[1::]/"},
        Good{"https://b\xC3\xBC\x63her.example/", "https://xn--bcher-kva.example/"},
        Good{"https://%68ost/", "https://host/"},
        // Other schemes.
        Good{"mailto:someone@example.com", "mailto:someone@example.com"},
        Good{"foo:/a/../b", "foo:/b"},
        Good{"foo://", "foo://"},
        Good{"foo://Host/x", "foo://Host/x"},
        Good{"file:///tmp/a.tar.gz", "file:///tmp/a.tar.gz"},
        Good{"file://localhost/tmp", "file:///tmp"},
        Good{"data:text/plain,hi there", "data:text/plain,hi there"}));

struct Bad {
  const char *input;
  const char *error;
};
class WebUrlBad : public testing::TestWithParam<Bad> {};
// ASSERT streams its message only on failure, which here means the parse succeeded, so serialize()
// runs only when a value is present.
TEST_P(WebUrlBad, GivesTheParserText) {
  auto url = parse_web_url(GetParam().input);
  ASSERT_FALSE(url.has_value()) << GetParam().input << " → " << url->serialize();
  EXPECT_EQ(url.error().text, GetParam().error);
}
// A missing scheme, or one that starts with a digit or holds a space, leaves a relative URL. A
// port must be digits only and at most 65535. Hosts are checked after percent-decoding, so "%20"
// and "%25" fail like a literal space, even for foo:. IPv4 parts stop at 255 per byte, at four
// parts and at 2^32, and "09" fails as an octal part. Bytes that are not UTF-8 fail the IDNA step.
INSTANTIATE_TEST_SUITE_P(
    Inputs, WebUrlBad,
    testing::Values(Bad{"", "relative URL without a base"}, Bad{"latest.json", "relative URL without a base"},
                    Bad{"/masaustu/latest.json", "relative URL without a base"},
                    Bad{"1http://h/", "relative URL without a base"}, Bad{"ht tp://h/", "relative URL without a base"},
                    Bad{"https://", "empty host"}, Bad{"https:///", "empty host"}, Bad{"https://user@/", "empty host"},
                    Bad{"https://:443/", "empty host"}, Bad{"https://h:99999/", "invalid port number"},
                    Bad{"https://h:12a/", "invalid port number"}, Bad{"https://h:-1/", "invalid port number"},
                    Bad{"https://h h/", "invalid domain character"}, Bad{"https://h%20h/", "invalid domain character"},
                    Bad{"https://h<h/", "invalid domain character"}, Bad{"https://h%25/", "invalid domain character"},
                    Bad{"foo://h h/", "invalid domain character"}, Bad{"http://1.2.3.256/", "invalid IPv4 address"},
                    Bad{"http://1.2.3.4.5/", "invalid IPv4 address"}, Bad{"http://0x100000000/", "invalid IPv4 address"},
                    Bad{"http://1.2.3.09/", "invalid IPv4 address"}, Bad{"http://[::1/", "invalid IPv6 address"},
                    Bad{"http://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
                    Bad{"http://[1::2::3]/", "invalid IPv6 address"}, Bad{"http://[g::]/", "invalid IPv6 address"},
                    Bad{"http://[::1.2.3.256]/", "invalid IPv6 address"},
                    Bad{"https://\xFF\xFE/", "invalid international domain name"}));

// Parts are stored without their delimiters: no '?' or '#', the port as a number even when it is
// not the default, and the host lowercased. A mailto: URL has no host and is not special.
TEST(WebUrl, Parts) {
  auto url = parse_web_url("https://u:p@Host.Example:8443/a/b?q=1#f");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "u");
  EXPECT_EQ(url->password, "p");
  EXPECT_EQ(url->host, "host.example");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/a/b");
  EXPECT_EQ(url->query, "q=1");
  EXPECT_EQ(url->fragment, "f");
  EXPECT_TRUE(url->is_special());
  auto mail = parse_web_url("mailto:x");
  ASSERT_TRUE(mail.has_value());
  EXPECT_FALSE(mail->host.has_value());
  EXPECT_FALSE(mail->is_special());
}

} // namespace
