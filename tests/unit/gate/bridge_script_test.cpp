/*
 * Runs the generated bridge script under node with a companion harness script, once per mode, and
 * expects exit status zero. The test is skipped when node is absent. run_harness writes the script
 * to a temporary file and builds a shell command with every variable part quoted. It reads stdout
 * and stderr together through a pipe, then removes the file.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/bridge_script.h"

namespace {

// Wraps text in single quotes and turns each quote into '\'' (close, escaped quote, reopen), so
// the shell sees one argument; e.g. it's becomes 'it'\''s'.
std::string shell_quote(const std::string &text) {
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the harness on the script; returns its exit status and output.
std::pair<int, std::string> run_harness(const std::string &script, const std::string &key, const char *mode) {
  // The file name carries the process id and the mode, so runs in different processes or modes do
  // not overwrite each other's script.
  const auto file = std::filesystem::temp_directory_path() /
                    ("bridge_script_" + std::to_string(::getpid()) + "_" + mode + ".js");
  std::ofstream(file) << script;
  const std::string command =
      "node " + shell_quote(std::string(KOVREM_SOURCE_DIR) + "/tests/unit/gate/bridge_script_harness.js") +
      " " + shell_quote(file.string()) + " " + shell_quote(key) + " " + mode + " 2>&1";
  std::string output;
  FILE *pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return {-1, "popen failed"};
  std::array<char, 512> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe))
    output += buffer.data();
  const int status = ::pclose(pipe);
  std::filesystem::remove(file);
  return {status, output};
}

} // namespace

TEST(BridgeScript, RunsInAPageAsTheBridgeZoomKeysAndPrint) {
  if (std::system("command -v node >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "node is not installed";
  // A key with characters that need escaping in a script.
  const std::string key = "k\"e'y\\</script>\u2028";
  const struct {
    const char *mode;
    bool zoom_keys;
  } cases[] = {{"zoom", true}, {"nozoom", false}, {"subframe", true}};
  for (const auto &c : cases) {
    const std::string script = shell::bridge_script({key, "ipc://localhost/", c.zoom_keys});
    // The key holds a quote, an apostrophe, a backslash, a closing script tag and U+2028, so
    // finding it verbatim would mean some character went in unescaped.
    EXPECT_EQ(script.find(key), std::string::npos) << "the key must be escaped";
    const auto [status, output] = run_harness(script, key, c.mode);
    EXPECT_EQ(status, 0) << c.mode << "\n" << output;
  }
}
