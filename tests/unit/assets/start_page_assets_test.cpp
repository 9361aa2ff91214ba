// The start-page table made at build time: its keys, contents, script hash and the window icon.
#include <gtest/gtest.h>

#include <sodium.h>

#include <fstream>
#include <sstream>

#include "generated/start_page_assets.h"
#include "shell/assets.h"

namespace {

// A failed open is logged as a test failure, but the empty content is still returned, so the
// comparison that follows fails with a message instead of crashing.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void replace_all(std::string &text, const std::string &from, const std::string &to) {
  // Searching resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again and cannot loop forever.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A page file as the build must embed it: the build-time values written in.
std::string filled_page(const std::string &name) {
  std::string text = read_file(std::string(KOVREM_SOURCE_DIR) + "/ui/" + name);
  replace_all(text, "@PANEL_ADRES@", std::string("https://") + KOVREM_PANEL_KONAK + "/");
  replace_all(text, "@PANEL_KONAK@", KOVREM_PANEL_KONAK);
  return text;
}

// Fonts are compared exactly as read from KOVREM_MANROPE_DIR, with no markers filled in. Their
// table keys differ from the file names.
std::string font(const std::string &name) {
  return read_file(std::string(KOVREM_MANROPE_DIR) + "/" + name);
}

std::string text_of(const shell::Bytes &bytes) {
  return {bytes.begin(), bytes.end()};
}

// entries() is checked in the exact order the build wrote it. The expected list is neither sorted
// nor in source order, so any change in the build's ordering fails here.
TEST(StartPageAssets, KeysInTableOrder) {
  std::vector<std::string_view> keys;
  for (const shell::EmbeddedAsset &entry : kovrem::generated::start_page_asset_table().entries()) {
    keys.push_back(entry.key);
  }
  EXPECT_EQ(keys, (std::vector<std::string_view>{"/baslangic.js", "/manrope-latin-ext.woff2", "/amblem.svg",
                                                 "/index.html", "/manrope-latin.woff2"}));
}

// Sizes are compared before contents, so a truncated or padded entry shows up as a plain length
// difference.
TEST(StartPageAssets, EachEntryDecompressesToItsSourceFile) {
  const shell::EmbeddedAssets assets = kovrem::generated::start_page_asset_table();
  const struct {
    const char *key;
    std::string source;
  } cases[] = {
      {"/baslangic.js", filled_page("baslangic.js")},
      {"/manrope-latin-ext.woff2", font("manrope-latin-ext-wght-normal.woff2")},
      {"/amblem.svg", filled_page("amblem.svg")},
      {"/index.html", filled_page("index.html")},
      {"/manrope-latin.woff2", font("manrope-latin-wght-normal.woff2")},
  };
  for (const auto &c : cases) {
    const auto bytes = assets.get(c.key);
    ASSERT_TRUE(bytes) << c.key;
    EXPECT_EQ(bytes->size(), c.source.size()) << c.key;
    EXPECT_EQ(text_of(*bytes), c.source) << c.key;
  }
}

// The page shows the bare host inside the "adres" span. The script holds both the quoted full
// address and the quoted bare host. Neither file may keep any "@PANEL_" marker.
TEST(StartPageAssets, PagesCarryTheBuildHostAndNoMarkers) {
  const shell::EmbeddedAssets assets = kovrem::generated::start_page_asset_table();
  const std::string html = text_of(*assets.get("/index.html"));
  const std::string script = text_of(*assets.get("/baslangic.js"));
  EXPECT_NE(html.find(std::string("<span id=\"adres\">") + KOVREM_PANEL_KONAK + "</span>"),
            std::string::npos);
  EXPECT_NE(script.find(std::string("\"https://") + KOVREM_PANEL_KONAK + "/\""), std::string::npos);
  EXPECT_NE(script.find(std::string("\"") + KOVREM_PANEL_KONAK + "\""), std::string::npos);
  for (const std::string *text : {&html, &script})
    EXPECT_EQ(text->find("@PANEL_"), std::string::npos);
}

// get() matches keys exactly, so a mis-cased key misses. The request path still falls through the
// candidate list to the start page, as "/" and "" also do.
TEST(StartPageAssets, CaseDifferentKeyMissesButItsRequestGetsTheStartPage) {
  const shell::EmbeddedAssets assets = kovrem::generated::start_page_asset_table();
  EXPECT_FALSE(assets.get("/Baslangic.js"));
  EXPECT_FALSE(assets.get("/INDEX.HTML"));
  for (const char *path : {"/Baslangic.js", "/", ""}) {
    const auto response = shell::serve_local_request(assets, path);
    ASSERT_TRUE(response) << path;
    EXPECT_EQ(response->key, "/index.html") << path;
    EXPECT_EQ(response->mime_type, "text/html");
  }
}

TEST(StartPageAssets, ScriptHashIsTheDigestOfTheServedScript) {
  // libsodium must be initialised before crypto_hash_sha256 is used.
  ASSERT_GE(sodium_init(), 0);
  const shell::EmbeddedAssets assets = kovrem::generated::start_page_asset_table();
  const auto script = shell::serve_local_request(assets, "/baslangic.js");
  ASSERT_TRUE(script);
  ASSERT_EQ(script->key, "/baslangic.js");

  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, script->body.data(), script->body.size());
  // The size includes the terminating NUL: 44 base64 characters for a 32-byte digest, plus 1.
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  const std::string expected = std::string("'sha256-") + base64 + "'";

  // The page carries exactly one hash, a script hash over the decompressed script it serves, in
  // quoted CSP source form.
  const auto hashes = assets.hashes("/index.html");
  ASSERT_EQ(hashes.size(), 1u);
  EXPECT_EQ(hashes[0].kind, shell::CspHashKind::script);
  EXPECT_EQ(hashes[0].text, expected);
  // 53 is "'sha256-" (8 characters) plus 44 base64 characters plus the closing quote (1).
  EXPECT_EQ(hashes[0].text.size(), 53u);
}

TEST(StartPageAssets, WindowIconIsStraightRgba) {
  const auto icon = kovrem::generated::default_window_icon_rgba();
  // 4096 bytes is 32 × 32 pixels at 4 bytes each.
  ASSERT_EQ(icon.size(), 4096u);
  const auto pixel = [&](int x, int y) {
    // Pixels are stored row by row. For example, pixel (24, 16) starts at byte (16 × 32 + 24) × 4
    // = 2144.
    return icon.subspan(static_cast<std::size_t>((y * 32 + x) * 4), 4);
  };

  EXPECT_EQ(pixel(0, 0)[3], 0) << "rounded corner is transparent";
  const auto bar = pixel(24, 16); // the orange bar, right of the mark
  EXPECT_GT(bar[0], 0xe0);
  EXPECT_LT(bar[2], 0x80);
  EXPECT_EQ(bar[3], 0xff);

  // Edge pixels of the rounded square keep the full square colour: alpha is not premultiplied.
  int partial = 0;
  // Partly transparent pixels in the top row, with alpha between 0x20 and 0xe0, must keep the full
  // colour; premultiplied alpha would darken them. At least one such pixel must exist, so the
  // check is never empty.
  for (int x = 0; x < 32; ++x) {
    const auto p = pixel(x, 0);
    if (p[3] > 0x20 && p[3] < 0xe0) {
      ++partial;
      EXPECT_NEAR(p[0], 0x14, 3) << x;
      EXPECT_NEAR(p[1], 0x21, 3) << x;
      EXPECT_NEAR(p[2], 0x3d, 3) << x;
    }
  }
  EXPECT_GT(partial, 0);
}

} // namespace
