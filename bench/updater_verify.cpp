// Update throughput: signature verification and extraction of a large update archive, side by side
// with `minisign -Vm` and `tar xzf`. Prints times and ratios; never fails.
//   updater_verify [size in MB, default 200]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>

#include "shell/updater/archive.h"
#include "shell/updater/minisign.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool run(std::vector<std::string> argv) {
  std::vector<char *> args;
  for (auto &a : argv)
    args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
    return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median_seconds(int rounds, const std::function<void()> &prepare, const std::function<void()> &work) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    prepare();
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::string read_all(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string base64(const std::string &bytes) {
  const auto size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(size, '\0');
  sodium_bin2base64(out.data(), size, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(size - 1);
  return out;
}

void report(const char *what, double ours, double theirs, const char *tool) {
  std::printf("%-12s ours %.3f s   %s %.3f s   ratio %.2f\n", what, ours, tool, theirs,
              theirs > 0 ? ours / theirs : 0.0);
}

} // namespace

int main(int argc, char **argv) {
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 200;
  std::string pattern = (fs::temp_directory_path() / "updater-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return 0;
  const fs::path dir = pattern;

  // A bundle of one large incompressible resource and many small files.
  const auto bundle = dir / "Bench.app";
  fs::create_directories(bundle / "Contents/Resources/small");
  {
    std::ofstream blob(bundle / "Contents/Resources/blob", std::ios::binary);
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> block(1 << 17);
    for (long written = 0; written < megabytes << 20; written += static_cast<long>(block.size() * 8)) {
      for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = random();
      blob.write(reinterpret_cast<const char *>(block.data()),
                 static_cast<std::streamsize>(block.size() * 8));
    }
  }
  for (int i = 0; i < 2000; ++i) {
    std::ofstream(bundle / "Contents/Resources/small" / ("file" + std::to_string(i) + ".txt")) << i << '\n';
  }
  const auto archive_path = dir / "Bench.app.tar.gz";
  const auto pub = dir / "bench.pub", key = dir / "bench.key", sig = dir / "Bench.app.tar.gz.minisig";
  if (!run({"tar", "czf", archive_path.string(), "-C", dir.string(), "Bench.app"}) ||
      !run({"minisign", "-G", "-f", "-W", "-p", pub.string(), "-s", key.string()}) ||
      !run({"minisign", "-S", "-s", key.string(), "-m", archive_path.string(), "-x", sig.string()})) {
    std::printf("could not prepare the archive (tar, minisign)\n");
    fs::remove_all(dir);
    return 0;
  }
  const std::string archive_text = read_all(archive_path);
  const std::vector<std::uint8_t> archive(archive_text.begin(), archive_text.end());
  const std::string signature = base64(read_all(sig)), pubkey = base64(read_all(pub));
  std::printf("archive: %.1f MB (pre-hashed signature)\n", static_cast<double>(archive.size()) / (1 << 20));

  bool ok = true;
  const auto nothing = [] {};
  const double verify_ours = median_seconds(3, nothing, [&] {
    ok = ok && shell::updater::verify_signature(archive, signature, pubkey).has_value();
  });
  const double verify_tool = median_seconds(3, nothing, [&] {
    run({"minisign", "-V", "-q", "-p", pub.string(), "-x", sig.string(), "-m", archive_path.string()});
  });
  report("verify", verify_ours, verify_tool, "minisign -Vm");

  const auto out = dir / "out";
  const auto fresh = [&] {
    fs::remove_all(out);
    fs::create_directories(out);
  };
  const double extract_ours = median_seconds(
      3, fresh, [&] { ok = ok && shell::updater::extract_bundle_archive(archive, out).has_value(); });
  const double extract_tool = median_seconds(3, fresh, [&] {
    run({"tar", "xzf", archive_path.string(), "-C", out.string()});
  });
  report("extract", extract_ours, extract_tool, "tar xzf");
  if (!ok)
    std::printf("note: a verification or extraction of ours failed\n");

  fs::remove_all(dir);
  return 0;
}
