/*
 * Checks config_folder and home_folder against injected environments. `environment` turns a map
 * into an EnvironmentLookup, so the paths do not depend on the real process environment; the
 * exception is home_folder's fallback to the user database when HOME is missing or empty. The
 * parameterised cases are chosen per platform. On macOS the folder goes under
 * HOME/Library/Application Support and XDG_CONFIG_HOME is ignored; elsewhere XDG_CONFIG_HOME is
 * used only when it is absolute and non-empty, otherwise HOME/.config.
 */
#include <gtest/gtest.h>

#include <map>

#include "shell/window_state/config_folder.h"

namespace shell::window_state {
namespace {

// The map is moved into the lambda, so the lookup owns its copy and stays valid after this
// returns; names missing from the map read as unset, which differs from an empty value.
EnvironmentLookup environment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char *name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end())
      return std::nullopt;
    return found->second;
  };
}

// `name` becomes the test's name suffix, and `expected` is compared with the folder's string form.
struct FolderCase {
  const char *name;
  std::map<std::string, std::string> variables;
  std::string expected;
};

class ConfigFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ConfigFolder, FollowsThePlatformRule) {
  auto folder = config_folder("com.example.app", environment(GetParam().variables));
  // ASSERT stops the test before an empty result would be dereferenced below.
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->string(), GetParam().expected);
}

#if defined(__APPLE__)
// XDG_CONFIG_HOME is set here on purpose, to show that it plays no part on macOS.
INSTANTIATE_TEST_SUITE_P(WindowState, ConfigFolder,
                         ::testing::Values(FolderCase{
                             "application_support_in_home",
                             {{"HOME", "/Users/u"}, {"XDG_CONFIG_HOME", "/x"}},
                             "/Users/u/Library/Application Support/com.example.app"}),
                         [](const auto &info) { return std::string(info.param.name); });
#else
// The lambda below turns each case's name into its test name, so the names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(WindowState, ConfigFolder,
                         ::testing::Values(FolderCase{"dot_config_in_home",
                                                      {{"HOME", "/home/u"}},
                                                      "/home/u/.config/com.example.app"},
                                           FolderCase{"absolute_xdg_config_home",
                                                      {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}},
                                                      "/cfg/com.example.app"},
                                           FolderCase{"relative_xdg_config_home_is_ignored",
                                                      {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}},
                                                      "/home/u/.config/com.example.app"},
                                           FolderCase{"empty_xdg_config_home_is_ignored",
                                                      {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}},
                                                      "/home/u/.config/com.example.app"}),
                         [](const auto &info) { return std::string(info.param.name); });
#endif

// With no HOME at all the user database must still give a non-empty folder. An empty HOME must
// give that same folder, while a set HOME such as "/h" is returned as given.
TEST(HomeFolder, EmptyHomeFallsBackToTheUserDatabase) {
  const auto from_database = home_folder(environment({}));
  ASSERT_TRUE(from_database);
  EXPECT_FALSE(from_database->empty());
  EXPECT_EQ(home_folder(environment({{"HOME", ""}})), from_database);
  EXPECT_EQ(home_folder(environment({{"HOME", "/h"}})), std::filesystem::path("/h"));
}

} // namespace
} // namespace shell::window_state
