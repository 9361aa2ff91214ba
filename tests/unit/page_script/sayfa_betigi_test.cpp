/*
 * Checks the page script template and how it is filled. Each placeholder must appear once, and
 * filling may change only the template lines that hold them, with inserted text kept inside string
 * literals. The last test writes the filled script and the shell's bridge script to temporary
 * files and runs them under node in a fake-page harness. It does this once with the reload keys
 * off and once on.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "derleme_ayarlari.h"
#include "lib/sayfa_betigi.h"
#include "shell/bridge_script.h"

namespace {

// The search resumes one character after each match, so overlapping matches count: "aa" in "aaa"
// gives 2.
std::size_t count(const std::string &text, const std::string &part) {
  std::size_t n = 0;
  for (auto i = text.find(part); i != std::string::npos; i = text.find(part, i + 1))
    ++n;
  return n;
}

// The search resumes after the inserted text, so text copied in is not searched again: "__HOST__"
// to "x" in "__HOST____HOST__" gives "xx".
std::string replace_all(std::string text, const std::string &from, const std::string &to) {
  for (auto i = text.find(from); i != std::string::npos; i = text.find(from, i + to.size()))
    text.replace(i, from.size(), to);
  return text;
}

// The process id in the name keeps separate test processes from sharing a file. The stream is a
// temporary, so it is flushed and closed before the path is returned.
std::filesystem::path write_temp(const std::string &name, const std::string &text) {
  const auto file =
      std::filesystem::temp_directory_path() / ("page_script_" + std::to_string(::getpid()) + "_" + name);
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// Each embedded single quote becomes '\'' (close, escaped quote, reopen), so it's becomes
// 'it'\''s' and reaches node as one argument.
std::string shell_quote(const std::string &text) {
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the fake-page checks on a filled script; returns the exit status and the output.
std::pair<int, std::string> run_harness(const std::string &script, const char *yenile_tusu) {
  // The reload flag is part of both file names, so the two runs keep separate files.
  const auto page = write_temp(std::string("page_") + yenile_tusu + ".js", script);
  const auto shell_script = write_temp(std::string("shell_") + yenile_tusu + ".js",
                                       shell::bridge_script({"key", "ipc://localhost/", true}));
  // stderr is merged into the pipe, so the harness's messages appear in the failure output.
  const std::string command =
      "node " +
      shell_quote(std::string(KOVREM_SOURCE_DIR) + "/tests/unit/page_script/page_script_harness.js") + " " +
      shell_quote(page.string()) + " " + shell_quote(shell_script.string()) + " " +
      shell_quote(std::string(kovrem::PANEL_KONAK)) + " " + shell_quote(std::string(kovrem::SURUM)) + " " +
      yenile_tusu + " 2>&1";
  std::string output;
  int status = -1;
  // If popen fails, status stays -1 and the caller's check for 0 fails. pclose returns the wait
  // status, which is 0 only for a normal exit with code 0.
  if (FILE *pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 512> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe))
      output += buffer.data();
    status = ::pclose(pipe);
  }
  std::filesystem::remove(page);
  std::filesystem::remove(shell_script);
  return {status, output};
}

// The host and version placeholders sit inside quotes, so filling writes string content. The
// reload placeholder must stand bare so it becomes a boolean expression.
TEST(SayfaBetigi, TemplateHoldsEachPlaceholderOnce) {
  const std::string sablon(kovrem::SAYFA_BETIGI);
  EXPECT_EQ(count(sablon, "\"__HOST__\""), 1u);
  EXPECT_EQ(count(sablon, "\"__SURUM__\""), 1u);
  EXPECT_EQ(count(sablon, "__YENILE_TUSU__"), 1u);
  EXPECT_EQ(count(sablon, "\"__YENILE_TUSU__\""), 0u) << "a bare expression, not a string";
}

// The text after the last newline is always kept, so "a\n" gives two lines, "a" and "".
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  out.push_back(text.substr(start));
  return out;
}

// The lines in which the filled script differs from the template, with their filled text.
std::map<std::size_t, std::string> changed_lines(const std::string &filled) {
  // Keys are 1-based line numbers. A line-count mismatch is reported, but the comparison still
  // covers the lines both texts share.
  const auto template_lines = lines(std::string(kovrem::SAYFA_BETIGI));
  const auto filled_lines = lines(filled);
  EXPECT_EQ(filled_lines.size(), template_lines.size());
  std::map<std::size_t, std::string> changed;
  for (std::size_t i = 0; i < std::min(filled_lines.size(), template_lines.size()); ++i)
    if (filled_lines[i] != template_lines[i])
      changed[i + 1] = filled_lines[i];
  return changed;
}

TEST(SayfaBetigi, FilledWithHostVersionAndFalse) {
  ASSERT_EQ(kovrem::PANEL_KONAK, "kovrem.dunroyazilim.com")
      << "the unit tree is built with the production host";
  const std::map<std::size_t, std::string> expected = {
      {4, "  var masaustu = { surum: \"0.1.1\" };"},
      {6, "  if (location.hostname !== \"kovrem.dunroyazilim.com\") return;"},
      {69, "  var yenileTusu = false;"},
  };
  EXPECT_EQ(changed_lines(kovrem::sayfa_betigini_doldur()), expected);
}

TEST(SayfaBetigi, HostAndVersionAreFilledAsStringContent) {
  // Quotes, a backslash, a line separator and markup stay inside the string literal.
  const std::map<std::size_t, std::string> expected = {
      {4, R"(  var masaustu = { surum: "0.1.1\"+alert(1)+\"" };)"},
      {6, R"(  if (location.hostname !== "a\"b\\c\u2028</script>") return;)"},
      {69, "  var yenileTusu = false;"},
  };
  EXPECT_EQ(changed_lines(kovrem::sayfa_betigini_doldur("a\"b\\c\u2028</script>", "0.1.1\"+alert(1)+\"")),
            expected);
}

TEST(SayfaBetigi, RunsInAFakePageAfterTheShellsScript) {
  // Under the project's test command, this skip fails the run through the skip counter in the
  // tests' main.
  if (std::system("command -v node >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "node is not installed";
  {
    const auto [status, output] = run_harness(kovrem::sayfa_betigini_doldur(), "false");
    EXPECT_EQ(status, 0) << output;
  }
  // The same script with its reload keys on.
  const std::string acik = replace_all(replace_all(replace_all(std::string(kovrem::SAYFA_BETIGI), "__HOST__",
                                                               std::string(kovrem::PANEL_KONAK)),
                                                   "__SURUM__", std::string(kovrem::SURUM)),
                                       "__YENILE_TUSU__", "true");
  // acik is the raw template with plain substitution: host and version go in unescaped and the
  // reload placeholder becomes the bare expression true.
  const auto [status, output] = run_harness(acik, "true");
  EXPECT_EQ(status, 0) << output;
}

} // namespace
