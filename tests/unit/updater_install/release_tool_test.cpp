/*
 * Runs scripts/release as a child process and checks both directions of its behaviour. A signed
 * archive it produces must verify against the public key and install over an older bundle. Bad
 * input must be refused with a single line and must leave the output folder as it was. Bundles
 * come from scripts/make-bundle through bundle_of_version, and keys come from minisign through
 * make_key_pair. The refusal test reuses one bundle, rewriting its Info.plist and executable per
 * case and restoring both at the end.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/updater/bundle.h"
#include "shell/updater/install.h"
#include "shell/updater/minisign.h"
#include "test_support.h"

namespace {

using namespace updater_test;

const fs::path kScripts = fs::path(KOVREM_SOURCE_DIR) / "scripts";
constexpr const char *kId = "com.example.viewer";

// Separate build and output folders per version let two bundles of different versions coexist
// under one folder. The executable prints its version, so the installed copy can be told apart by
// content.
fs::path bundle_of_version(const fs::path &dir, const std::string &version) {
  const auto program = dir / ("build-" + version) / "viewer";
  write_file(program, "#!/bin/sh\necho " + version + "\n", fs::perms(0755));
  const auto made = run_process({(kScripts / "make-bundle").string(), program.string(),
                                 (dir / ("out-" + version)).string(), kId, version});
  EXPECT_EQ(made.status, 0) << made.output;
  return dir / ("out-" + version) / "Kovrem.app";
}

TEST(ReleaseTool, SignedArchiveVerifiesAndInstalls) {
  TempDir dir;
  const auto keys = make_key_pair(dir.path(), "release");
  const auto installed = bundle_of_version(dir / "installed", "0.1.1");
  const auto release = bundle_of_version(dir.path(), "0.2.0");
  // A non-ASCII file with a non-default mode checks that the release archive and install keep 0600
  // rather than resetting it.
  write_file(release / "Contents/Resources/notes.txt", "ü", fs::perms(0600));

  // Each signature form writes to its own output folder. The second pass installs 0.2.0 over the
  // 0.2.0 the first pass installed.
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "pre-hashed");
    const auto out = dir / (legacy ? "dist-legacy" : "dist");
    std::vector<std::string> argv = {(kScripts / "release").string(),
                                     "--bundle",
                                     release.string(),
                                     "--version",
                                     "0.2.0",
                                     "--url",
                                     "https://panel.example.test/Kovrem.app.tar.gz",
                                     "--secret-key",
                                     keys.secret_key.string(),
                                     "--out",
                                     out.string(),
                                     "--notes",
                                     "Düzeltmeler",
                                     "--pub-date",
                                     "2024-05-01T10:00:00Z"};
    if (legacy)
      argv.push_back("--legacy");
    const auto made = run_process(argv);
    ASSERT_EQ(made.status, 0) << made.output;

    const auto document = nlohmann::json::parse(read_file(out / "latest.json"));
    EXPECT_EQ(document["version"], "0.2.0");
    EXPECT_EQ(document["notes"], "Düzeltmeler");
    EXPECT_EQ(document["pub_date"], "2024-05-01T10:00:00Z");
    // The document must list exactly one platform, under the key read below.
    ASSERT_EQ(document["platforms"].size(), 1u);
    const auto &entry = document["platforms"]["linux-x86_64-app"];
    EXPECT_EQ(entry["url"], "https://panel.example.test/Kovrem.app.tar.gz");

    const auto archive = read_bytes(out / "Kovrem.app.tar.gz");
    // The signature text taken from latest.json must verify the archive bytes with the base64
    // public key.
    const auto verified = shell::updater::verify_signature(archive, entry["signature"].get<std::string>(),
                                                           keys.public_key_b64());
    ASSERT_TRUE(verified.has_value()) << verified.error().text;

    const auto tmp = dir / "tmp";
    fs::create_directories(tmp);
    const auto result = shell::updater::install(archive, installed, kId, {tmp, "pkexec"});
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(
        shell::updater::read_plist_string(installed / "Contents/Info.plist", "CFBundleShortVersionString"),
        "0.2.0");
    EXPECT_EQ(read_file(installed / "Contents/MacOS/viewer"), "#!/bin/sh\necho 0.2.0\n");
    EXPECT_EQ(fs::status(installed / "Contents/MacOS/viewer").permissions(), fs::perms(0755));
    EXPECT_EQ(fs::status(installed / "Contents/Resources/notes.txt").permissions(), fs::perms(0600));
    // Install must leave nothing behind in the temporary folder it was given.
    EXPECT_TRUE(folder_names(tmp).empty());
  }
}

TEST(ReleaseTool, RefusesInputThatWouldMakeABrokenRelease) {
  TempDir dir;
  const auto keys = make_key_pair(dir.path(), "release");
  const auto good = bundle_of_version(dir.path(), "0.2.0");
  const auto plist = good / "Contents/Info.plist";
  const std::string good_plist = read_file(plist);

  // A symbolic link to a valid bundle, used by the "a link to the bundle" case.
  const auto link = dir / "link.app";
  fs::create_directory_symlink(good, link);
  const auto program = good / "Contents/MacOS/viewer";
  const std::string good_program = read_file(program);
  write_file(dir / "garbage.key", "not a key\n");

  struct Case {
    const char *name;
    std::vector<std::string> changes; // option, value pairs that replace the good ones
    std::string plist;                // Info.plist text; empty: the good one; "-": none
    const char *refusal;              // a part of the one line expected
    // Left empty, the known good executable is written back for the case.
    fs::path program = {};            // the bundle's executable is a copy of this file
    // When set, the output must begin with this line from minisign, followed by the script's own
    // refusal line.
    const char *tool_says = nullptr;  // minisign's own line before it
  };
  // Several cases differ from a good value only by a trailing newline or by a non-ASCII digit
  // (U+0663), so the script's checks must match the whole value. Second 60 is refused both at
  // 10:00:60 and at 23:59:60 on 30 December. The last case copies the running test binary in as
  // the bundle's executable and expects a refusal for debug information.
  const Case cases[] = {
      {"version with a v", {"--version", "v0.2.0"}, "", "--version 'v0.2.0' is not a semantic version"},
      {"version without a patch", {"--version", "0.2"}, "", "--version '0.2' is not a semantic version"},
      {"version above the bundle's",
       {"--version", "0.3.0"},
       "",
       "--version 0.3.0 differs from the bundle's CFBundleShortVersionString '0.2.0'"},
      {"the current folder", {"--bundle", "."}, "", "--bundle '.' must name the bundle folder itself"},
      {"the root folder", {"--bundle", "/"}, "", "--bundle '/' must name the bundle folder itself"},
      {"no Info.plist", {}, "-", "cannot be read as a property list"},
      {"no CFBundleExecutable",
       {},
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>x</string>"
       "<key>CFBundleShortVersionString</key><string>0.2.0</string></dict></plist>",
       "names no CFBundleExecutable"},
      {"an executable outside MacOS", {}, info_plist("../viewer", kId, "0.2.0"), "is not a program name"},
      {"a missing executable", {}, info_plist("gone", kId, "0.2.0"), "is missing or not executable"},
      {"an http address",
       {"--url", "http://panel.example.test/a.tar.gz"},
       "",
       "is not an absolute https address"},
      {"a relative address", {"--url", "Kovrem.app.tar.gz"}, "", "is not an absolute https address"},
      {"a date without a time", {"--pub-date", "2024-05-01"}, "", "is not an RFC 3339 date and time"},
      {"a word for a date", {"--pub-date", "yesterday"}, "", "is not an RFC 3339 date and time"},
      {"month 13", {"--pub-date", "2024-13-01T10:00:00Z"}, "", "is not an RFC 3339 date and time"},
      {"a date with a trailing newline", {"--pub-date", "2024-05-01T10:00:00Z\n"}, "", "is not an RFC 3339"},
      {"a date with Arabic-Indic digits",
       {"--pub-date", "2024-05-01T10:00:0\u0663Z"},
       "",
       "is not an RFC 3339 date and time"},
      {"second 60 before midnight", {"--pub-date", "2016-12-31T10:00:60Z"}, "", "is not an RFC 3339"},
      {"second 60 at midnight of a day that ends no month",
       {"--pub-date", "2016-12-30T23:59:60Z"},
       "",
       "is not an RFC 3339"},
      {"a version with a trailing newline", {"--version", "0.2.0\n"}, "", "is not a semantic version"},
      {"a port out of range",
       {"--url", "https://h.example:99999/a.tar.gz"},
       "",
       "--url 'https://h.example:99999/a.tar.gz' is not a valid address"},
      {"a port that is no number", {"--url", "https://h.example:abc/a.tar.gz"}, "", "is not a valid address"},
      {"an unclosed IPv6 address", {"--url", "https://[::1/a"}, "", "is not a valid address"},
      {"a link to the bundle", {"--bundle", link.string()}, "", "is a symbolic link"},
      {"a missing secret key",
       {"--secret-key", (dir / "missing.key").string()},
       "",
       "cannot be read (No such file or directory)"},
      {"a secret key minisign cannot read",
       {"--secret-key", (dir / "garbage.key").string()},
       "",
       "minisign could not sign the archive",
       {},
       "Error while loading the secret key file"},
      {"an executable with debug information", {}, "", "carries debug information", "/proc/self/exe"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // "-" removes Info.plist, an empty text restores the good one, and any other text replaces it.
    if (c.plist == "-")
      fs::remove(plist);
    else
      write_file(plist, c.plist.empty() ? good_plist : c.plist);
    // The executable is rewritten on every case because an earlier case may have replaced it.
    if (c.program.empty())
      write_file(program, good_program, fs::perms(0755));
    else
      fs::copy_file(c.program, program, fs::copy_options::overwrite_existing);
    const auto out = dir / "dist";
    std::vector<std::string> options = {"--bundle",     good.string(),
                                        "--version",    "0.2.0",
                                        "--url",        "https://panel.example.test/Kovrem.app.tar.gz",
                                        "--secret-key", keys.secret_key.string(),
                                        "--out",        out.string(),
                                        "--pub-date",   "2024-05-01T10:00:00Z"};
    // Each pair overwrites the value that follows the named option, for example {"--version",
    // "v0.2.0"} replaces "0.2.0". Every option named in changes must therefore appear in the list
    // above.
    for (std::size_t i = 0; i + 1 < c.changes.size(); i += 2)
      *(std::find(options.begin(), options.end(), c.changes[i]) + 1) = c.changes[i + 1];
    // Run from the bundle's folder, so that "." names it.
    std::vector<std::string> argv = {"env", "-C", good.string(), (kScripts / "release").string()};
    argv.insert(argv.end(), options.begin(), options.end());

    // Once without a release folder, once with an earlier release in it: neither changes.
    for (bool earlier : {false, true}) {
      const std::vector<std::string> names = {"Kovrem.app.tar.gz", "Kovrem.app.tar.gz.minisig",
                                              "latest.json"};
      // Each run starts from a known output folder: absent, or holding only the three earlier
      // files.
      fs::remove_all(out);
      if (earlier) {
        for (const auto &name : names)
          write_file(out / name, "earlier " + name);
      }
      const auto run = run_process(argv);
      // Exit status 1 marks a refusal.
      EXPECT_EQ(run.status, 1);
      const std::string said = c.tool_says ? std::string(c.tool_says) + "\n" : "";
      EXPECT_TRUE(run.output.starts_with(said + "release: ")) << run.output;
      // One newline for the script's line alone, or two when minisign's line comes first, so the
      // refusal itself is always a single line.
      EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), c.tool_says ? 2 : 1) << run.output;
      EXPECT_NE(run.output.find(c.refusal), std::string::npos) << run.output;
      // Without an earlier release, a refused run must not even create the output folder.
      if (!earlier) {
        EXPECT_FALSE(fs::exists(out));
        continue;
      }
      // folder_names returns sorted names, and `names` is already in that order, so the earlier
      // release must still hold exactly these three files with unchanged content.
      EXPECT_EQ(folder_names(out), names);
      for (const auto &name : names)
        EXPECT_EQ(read_file(out / name), "earlier " + name);
    }
  }
  // Restores the good bundle after the last case, which replaced the executable with the test
  // binary.
  write_file(plist, good_plist);
  write_file(program, good_program, fs::perms(0755));
}

} // namespace
