// The unit tests' main. Under the project's test command (KOVREM_REQUIRE_TEST_TOOLS set) a test
// that skips because something it needs is missing makes the run fail: the bootstrap installs all
// of it, so a skip there means a broken environment.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

namespace {

class SkipCounter : public testing::EmptyTestEventListener {
public:
  int skipped = 0;

private:
  void OnTestPartResult(const testing::TestPartResult &result) override {
    if (!result.skipped())
      return;
    ++skipped;
    std::fprintf(stderr, "%s:%d: a skip counts as a failure here: %s\n",
                 result.file_name() ? result.file_name() : "?", result.line_number(), result.message());
  }
};

} // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  const char *required = std::getenv("KOVREM_REQUIRE_TEST_TOOLS");
  if (!required || !*required || std::string_view(required) == "0")
    return RUN_ALL_TESTS();
  auto *skips = new SkipCounter; // owned by the listener list
  testing::UnitTest::GetInstance()->listeners().Append(skips);
  const int status = RUN_ALL_TESTS();
  if (skips->skipped == 0)
    return status;
  std::fprintf(stderr,
               "FAILED: %d test(s) skipped, but KOVREM_REQUIRE_TEST_TOOLS is set (scripts/test): "
               "scripts/bootstrap installs everything the tests need, so a skip means a broken "
               "environment; outside scripts/test a skip is allowed\n",
               skips->skipped);
  return 1;
}
