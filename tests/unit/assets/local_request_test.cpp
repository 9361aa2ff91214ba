// The local page server's rule from a request path to a table key.
#include <gtest/gtest.h>

#include "brotli_fixture.h"
#include "shell/assets.h"

namespace {

using Candidates = std::vector<std::string>;

// Each path gives four candidate keys in this order: the path, the path plus ".html", the path
// plus "/index.html", then "/index.html". For example, "/docs/" loses its trailing slash and gives
// "/docs", "/docs.html", "/docs/index.html", "/index.html". A missing leading slash is added, so
// "x" acts like "/x", and "" and "/" both start from "/index.html". "//" keeps "/" as its base
// because only one slash is dropped.
TEST(LocalRequest, CandidateKeysInOrder) {
  const struct {
    const char *path;
    Candidates keys;
  } cases[] = {
      {"/", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"x", {"/x", "/x.html", "/x/index.html", "/index.html"}},
      {"/x", {"/x", "/x.html", "/x/index.html", "/index.html"}},
      {"/docs/", {"/docs", "/docs.html", "/docs/index.html", "/index.html"}},
      // Only one trailing "/" is dropped, and before decoding.
      {"/x//", {"/x/", "/x/.html", "/x//index.html", "/index.html"}},
      {"/x%2F", {"/x/", "/x/.html", "/x//index.html", "/index.html"}},
      {"//", {"/", "/.html", "//index.html", "/index.html"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(shell::local_request_candidates(c.path), c.keys) << c.path;
}

// Escapes are decoded byte for byte in either hex case, including NUL, non-UTF-8 bytes and dot
// segments. Broken escapes such as "%zz", "%4" or a trailing "%" stay literal. Decoding runs once,
// so "%252F" gives "%2F", not "/". A decoded leading "%2F" supplies the leading slash. ".." is
// never resolved; the text only ever serves as a key.
TEST(LocalRequest, OddPathsArePercentDecodedAndUsedOnlyAsKeys) {
  const struct {
    const char *path;
    std::string key;
  } cases[] = {
      {"/%62aslangic.js", "/baslangic.js"},
      {"/a%20b", "/a b"},
      {"/%2e%2E/%2e%2e/etc/passwd", "/../../etc/passwd"},
      {"/%00x", std::string("/\0x", 3)},
      {"/%FF%fe", "/\xff\xfe"},
      {"/%zz%4", "/%zz%4"},
      {"/100%", "/100%"},
      {"%2Findex.html", "/index.html"},
      {"/%252F", "/%2F"},
  };
  // The first candidate is the decoded path itself.
  for (const auto &c : cases)
    EXPECT_EQ(shell::local_request_candidates(c.path).front(), c.key) << c.path;
}

// The first candidate the table holds is served. For example, "/b" misses "/b" and takes "/b.html"
// before "/b/index.html". Unknown and traversal paths land on "/index.html". Lookup is
// case-sensitive, so "/PAGE.js" misses while "/%70age.js" decodes to the real key.
TEST(LocalRequest, ServesTheFirstKeyTheTableAnswers) {
  assets_test::Table table;
  // Each entry's content is its own key text, so the body check below shows which entry was
  // actually read.
  for (const char *key : {"/a", "/a.html", "/a/index.html", "/b.html", "/b/index.html", "/c/index.html",
                          "/index.html", "/page.js"}) {
    table.add(key);
  }
  const shell::EmbeddedAssets assets = table.assets();

  const struct {
    const char *path;
    const char *key;
  } cases[] = {
      {"/a", "/a"},
      {"/b", "/b.html"},
      {"/c", "/c/index.html"},
      {"/c/", "/c/index.html"},
      {"/d", "/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/PAGE.js", "/index.html"},
      {"/%70age.js", "/page.js"},
      {"/../../etc/passwd", "/index.html"},
  };
  for (const auto &c : cases) {
    const auto response = shell::serve_local_request(assets, c.path);
    ASSERT_TRUE(response) << c.path;
    EXPECT_EQ(response->key, c.key) << c.path;
    EXPECT_EQ(assets_test::text_of(response->body), c.key) << c.path;
  }
  EXPECT_EQ(shell::serve_local_request(assets, "/page.js")->mime_type, "text/javascript");
  // The MIME type follows the key that was served, not the request: "/nothing.js" is answered by
  // "/index.html".
  EXPECT_EQ(shell::serve_local_request(assets, "/nothing.js")->mime_type, "text/html");
}

// add_raw stores bytes that do not decode; such an entry is skipped like a missing one. For "/",
// the only stored candidate key is the damaged "/index.html", so nothing is served.
TEST(LocalRequest, DamagedEntryFallsThroughToTheNextCandidate) {
  assets_test::Table table;
  table.add_raw("/x", {1, 2, 3});
  table.add("/x.html");
  table.add_raw("/index.html", {4, 5, 6});
  const shell::EmbeddedAssets assets = table.assets();

  const auto response = shell::serve_local_request(assets, "/x");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->key, "/x.html");
  EXPECT_FALSE(shell::serve_local_request(assets, "/"));
  EXPECT_FALSE(shell::serve_local_request(assets, "/y"));
}

// Only ".html", ".js", ".svg" and ".woff2" are mapped. A key without a dot, such as "/html", and
// any other extension fall back to octet-stream.
TEST(LocalRequest, MimeTypeByExtension) {
  const struct {
    const char *key;
    const char *mime;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/baslangic.js", "text/javascript"},
      {"/amblem.svg", "image/svg+xml"},
      {"/manrope-latin.woff2", "font/woff2"},
      {"/a.woff", "application/octet-stream"},
      {"/html", "application/octet-stream"},
      {"/x.json", "application/octet-stream"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(shell::mime_type_for(c.key), c.mime) << c.key;
}

} // namespace
