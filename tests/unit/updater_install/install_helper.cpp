// Runs one installation, so that tests can run it as another user and with another environment:
//   updater_install_helper <archive file> <bundle> <identifier>
// The working folders fall back to $TMPDIR; pkexec and touch are looked up through $PATH.
// Prints "done" or the error text; exits 0 on success.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "shell/updater/install.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ARCHIVE BUNDLE IDENTIFIER\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> archive((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
  const auto result = shell::updater::install(archive, argv[2], argv[3]);
  std::printf("%s\n", result ? "done" : result.error().text.c_str());
  return result ? 0 : 1;
}
