// The asset table: exact lookup, per-request decompression and damaged streams.
#include <gtest/gtest.h>

#include "brotli_fixture.h"
#include "shell/assets.h"

namespace {

using assets_test::compress;
using assets_test::text_of;

TEST(EmbeddedAssets, LooksUpExactKeysOnly) {
  assets_test::Table table;
  table.add("/index.html");
  table.add("/a.js");
  const shell::EmbeddedAssets assets = table.assets();

  ASSERT_TRUE(assets.get("/a.js"));
  EXPECT_EQ(text_of(*assets.get("/a.js")), "/a.js");
  // A different case, a missing leading slash, a trailing slash, a prefix, a longer name and the
  // empty key must all miss.
  for (const char *miss : {"/A.js", "/INDEX.HTML", "a.js", "/a.js/", "/a.j", "/a.jsx", ""}) {
    EXPECT_FALSE(assets.get(miss)) << miss;
  }
}

TEST(EmbeddedAssets, EntriesKeepTableOrderAndStoredBytes) {
  assets_test::Table table;
  for (const char *key : {"/z", "/a", "/m"})
    table.add(key);
  const shell::EmbeddedAssets assets = table.assets();

  // The order is the order of adding, not sorted: "/z" stays before "/a".
  const std::vector<shell::EmbeddedAsset> entries = assets.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "/z");
  EXPECT_EQ(entries[1].key, "/a");
  EXPECT_EQ(entries[2].key, "/m");
  // The comparison needs the encoder to give the same bytes for the same input and quality, so
  // entries hold the compressed bytes as given.
  const shell::Bytes stored = compress("/a");
  EXPECT_EQ(shell::Bytes(entries[1].stored.begin(), entries[1].stored.end()), stored);
}

TEST(EmbeddedAssets, DecompressesLargeContentAcrossManyBuffers) {
  std::string big;
  // The text grows past 200000 bytes, so its decoded output spans many buffers.
  for (int i = 0; big.size() < 200000; ++i)
    big += std::to_string(i * 7919 % 100003) + ',';
  assets_test::Table table;
  table.add_raw("/big", compress(big));
  const shell::EmbeddedAssets assets = table.assets();

  const auto first = assets.get("/big");
  ASSERT_TRUE(first);
  EXPECT_EQ(text_of(*first), big);
  const auto again = assets.get("/big");
  ASSERT_TRUE(again);
  // A second lookup of the same key must give the same bytes as the first.
  EXPECT_EQ(*again, *first);
}

TEST(EmbeddedAssets, DamagedStreamIsNotFound) {
  std::string big;
  for (int i = 0; big.size() < 50000; ++i)
    big += std::to_string(i * 2654435761u) + ' ';
  const shell::Bytes good = compress(big);
  // The cut at 5000 bytes must fall inside the stream, so the stream has to be longer than 8192
  // bytes.
  ASSERT_GT(good.size(), 8192u);

  shell::Bytes cut_short(good.begin(), good.begin() + 5000);
  shell::Bytes cut_last_byte(good.begin(), good.end() - 1);
  shell::Bytes trailing = good;
  trailing.push_back(0);
  shell::Bytes flipped = good;
  // XOR with 0xa5 changes each of the first 16 bytes.
  for (std::size_t i = 0; i < 16; ++i)
    flipped[i] ^= 0xa5;
  const shell::Bytes garbage = {'n', 'o', 't', ' ', 'b', 'r', 'o', 't', 'l', 'i'};

  const struct {
    const char *name;
    shell::Bytes stored;
  } cases[] = {
      {"cut in the middle", cut_short},  {"last byte missing", cut_last_byte},
      {"bytes after the end", trailing}, {"flipped header", flipped},
      {"not brotli", garbage},           {"empty", {}},
  };
  // Each damaged form, including a complete stream with one extra byte and an empty one, must fail
  // both through the table and through brotli_decompress; the good stream passing afterwards shows
  // the damage causes it.
  for (const auto &c : cases) {
    assets_test::Table table;
    table.add_raw("/x", c.stored);
    EXPECT_FALSE(table.assets().get("/x")) << c.name;
    EXPECT_FALSE(shell::brotli_decompress(c.stored)) << c.name;
  }
  EXPECT_TRUE(shell::brotli_decompress(good));
}

TEST(EmbeddedAssets, HashesAreGlobalThenThePagesOwn) {
  static constexpr shell::CspHash global[] = {{shell::CspHashKind::script, "'sha256-g'"}};
  static constexpr shell::CspHash page_a[] = {{shell::CspHashKind::style, "'sha256-a'"}};
  static constexpr shell::PageCspHashes pages[] = {{"/a.html", page_a}};
  const shell::EmbeddedAssets assets({}, global, pages);

  // The global hash comes first and the page's own after it; a page with no entry gets only the
  // global one.
  const auto for_a = assets.hashes("/a.html");
  ASSERT_EQ(for_a.size(), 2u);
  EXPECT_EQ(for_a[0].text, "'sha256-g'");
  EXPECT_EQ(for_a[1].text, "'sha256-a'");
  EXPECT_EQ(for_a[1].kind, shell::CspHashKind::style);

  const auto for_b = assets.hashes("/b.html");
  ASSERT_EQ(for_b.size(), 1u);
  EXPECT_EQ(for_b[0].text, "'sha256-g'");
}

} // namespace
