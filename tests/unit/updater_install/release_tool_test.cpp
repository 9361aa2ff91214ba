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
  write_file(release / "Contents/Resources/notes.txt", "ü", fs::perms(0600));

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
    ASSERT_EQ(document["platforms"].size(), 1u);
    const auto &entry = document["platforms"]["linux-x86_64-app"];
    EXPECT_EQ(entry["url"], "https://panel.example.test/Kovrem.app.tar.gz");

    const auto archive = read_bytes(out / "Kovrem.app.tar.gz");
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
    EXPECT_TRUE(folder_names(tmp).empty());
  }
}

} // namespace
