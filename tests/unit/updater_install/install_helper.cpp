// Runs one installation, so that tests can run it as another user:
//   updater_install_helper <archive file> <bundle> <identifier> <temp folder>
// Prints "done" or the error text; exits 0 on success.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "shell/updater/install.h"

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s ARCHIVE BUNDLE IDENTIFIER TEMP_DIR\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> archive((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
  shell::updater::InstallOptions options;
  options.temp_dir = argv[4];
  const auto result = shell::updater::install(archive, argv[2], argv[3], options);
  std::printf("%s\n", result ? "done" : result.error().text.c_str());
  return result ? 0 : 1;
}
