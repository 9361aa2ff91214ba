// Update throughput: signature verification and extraction of a release archive, side by side with
// `minisign -Vm` and `bsdtar -xzf` (the same libarchive) on the same bytes. Ours works on the archive
// as the updater holds it after the download, in memory: reading it from disk is not timed. The
// tools are timed as whole processes (start included) reading the file from the page cache. Each
// figure is the median of several runs, ours and the tool's interleaved.
// The archive is made by scripts/release, at the bundle's own version, from a copy of the real
// bundle (its executable's debug information split off, as for a release) plus incompressible data.
// Prints times and ratios (goal: at most 1.10); a run that fails is an error (exit status 1).
//   updater_verify [BUNDLE [MB of incompressible data, default 100 [RUNS, default 5]]]
//   BUNDLE defaults to the Kovrem.app that this build lays out.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/updater/archive.h"
#include "shell/updater/bundle.h"
#include "shell/updater/minisign.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs a program with its standard output discarded; true when it exits with status 0.
bool run(std::vector<std::string> argv) {
  std::vector<char *> args;
  for (auto &a : argv)
    args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The whole file, as the download leaves it in memory.
std::vector<std::uint8_t> read_all(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(fs::file_size(p));
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return bytes;
}

std::string base64_of_file(const fs::path &p) {
  const auto bytes = read_all(p);
  const auto size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(size, '\0');
  sodium_bin2base64(out.data(), size, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(size - 1);
  return out;
}

void write_incompressible(const fs::path &p, long megabytes) {
  std::ofstream out(p, std::ios::binary);
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> block(1 << 17);
  for (long written = 0; written < megabytes << 20; written += static_cast<long>(block.size() * 8)) {
    std::generate(block.begin(), block.end(), std::ref(random));
    out.write(reinterpret_cast<const char *>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
}

struct Step {
  std::function<void()> prepare;
  std::function<bool()> work;
};

// The median time of `rounds` runs of each step, the steps interleaved; nullopt once a run fails.
std::optional<std::vector<double>> medians(int rounds, const std::vector<Step> &steps, const char *what) {
  std::vector<std::vector<double>> times(steps.size());
  for (int i = 0; i < rounds; ++i) {
    for (std::size_t s = 0; s < steps.size(); ++s) {
      steps[s].prepare();
      const auto start = Clock::now();
      if (!steps[s].work()) {
        std::fprintf(stderr, "updater_verify: %s run %d of side %zu failed\n", what, i + 1, s + 1);
        return std::nullopt;
      }
      times[s].push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  std::vector<double> out;
  for (auto &t : times) {
    std::sort(t.begin(), t.end());
    out.push_back(t[t.size() / 2]);
  }
  return out;
}

void report(const char *what, const std::vector<double> &t, const char *tool) {
  std::printf("%-8s ours %.3f s   %-13s %.3f s   ratio %.2f (goal at most 1.10)\n", what, t[0], tool, t[1],
              t[0] / t[1]);
}

} // namespace

int main(int argc, char **argv) {
  const fs::path source_bundle = argc > 1 ? fs::path(argv[1]) : fs::path(UPDATER_BENCH_BUNDLE);
  const long megabytes = argc > 2 ? std::atol(argv[2]) : 100;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  if (!fs::is_directory(source_bundle / "Contents") || megabytes < 0 || rounds < 1) {
    std::fprintf(stderr, "usage: updater_verify [BUNDLE [MB [RUNS]]]; %s is not a bundle\n",
                 source_bundle.c_str());
    return 1;
  }
  if (sodium_init() < 0)
    return 1;
  std::string pattern = (fs::temp_directory_path() / "updater-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return 1;
  const fs::path dir = pattern;
  struct Cleanup {
    fs::path dir;
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup{dir};

  // The real bundle's files plus a large resource that does not compress.
  const auto bundle = dir / "Kovrem.app";
  fs::copy(source_bundle, bundle, fs::copy_options::recursive);
  write_incompressible(bundle / "Contents/Resources/incompressible.bin", megabytes);
  const auto plist = bundle / "Contents/Info.plist";
  const auto version = shell::updater::read_plist_string(plist, "CFBundleShortVersionString");
  const auto executable = shell::updater::read_plist_string(plist, "CFBundleExecutable");
  if (!version || !executable) {
    std::fprintf(stderr, "updater_verify: %s names no version or executable\n", plist.c_str());
    return 1;
  }
  const auto pub = dir / "bench.pub", key = dir / "bench.key", release = dir / "release";
  if (!run({"strip", "--strip-debug", (bundle / "Contents/MacOS" / *executable).string()}) ||
      !run({"minisign", "-G", "-f", "-W", "-p", pub.string(), "-s", key.string()}) ||
      !run({KOVREM_SOURCE_DIR "/scripts/release", "--bundle", bundle.string(), "--version", *version, "--url",
            "https://localhost/Kovrem.app.tar.gz", "--secret-key", key.string(), "--out",
            release.string()})) {
    std::fprintf(stderr, "updater_verify: could not make the release (strip, minisign, scripts/release)\n");
    return 1;
  }
  const auto archive = release / "Kovrem.app.tar.gz", sig = release / "Kovrem.app.tar.gz.minisig";
  // Both come from the release document and the build, not from the archive's file.
  const std::string signature = base64_of_file(sig), pubkey = base64_of_file(pub);
  std::printf(
      "archive: %.1f MB from %.1f MB of files (%s plus %ld MB incompressible), median of %d runs\n",
      static_cast<double>(fs::file_size(archive)) / (1 << 20),
      [&] {
        double total = 0;
        for (const auto &e : fs::recursive_directory_iterator(bundle))
          if (e.is_regular_file())
            total += static_cast<double>(e.file_size());
        return total / (1 << 20);
      }(),
      source_bundle.c_str(), megabytes, rounds);

  // The archive as downloaded: in memory before the clock starts.
  const auto bytes = read_all(archive);
  if (bytes.size() != fs::file_size(archive))
    return 1;

  const auto nothing = [] {};
  const auto verify = medians(
      rounds,
      {{nothing, [&] { return shell::updater::verify_signature(bytes, signature, pubkey).has_value(); }},
       {nothing,
        [&] {
          return run(
              {"minisign", "-V", "-q", "-p", pub.string(), "-x", sig.string(), "-m", archive.string()});
        }}},
      "verify");
  if (!verify)
    return 1;
  report("verify", *verify, "minisign -Vm");

  const auto out = dir / "out";
  const auto fresh = [&] {
    fs::remove_all(out);
    fs::create_directories(out);
    ::sync(); // the previous run's writes are not left for this one to wait on
  };
  const auto extract = medians(
      rounds,
      {{fresh, [&] { return shell::updater::extract_bundle_archive(bytes, out).has_value(); }},
       {fresh,
        [&] {
          // What ours restores and no more: modes and times, not owners, ACLs, attributes or flags
          // (bsdtar restores those too when run as root).
          return run({"bsdtar", "-xzf", archive.string(), "--strip-components", "1", "--no-same-owner",
                      "--no-acls", "--no-xattrs", "--no-fflags", "-C", out.string()});
        }}},
      "extract");
  if (!extract)
    return 1;
  report("extract", *extract, "bsdtar -xzf");
  return 0;
}
