#pragma once
// The updater's *check for an update*.
//
//   auto updater = shell::updater::Updater::from_settings(entry, package_version);  // registration
//   auto result = updater->check();   // blocking: run it on the runtime's blocking pool
//   // error → display text; nullopt → no update; offer → ask, then download and install
//
// Each check sets itself up afresh (endpoints, the running executable's path, the bundle path),
// builds its own HTTP client per endpoint and leaves nothing behind but the offer it returns.

#include <filesystem>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "shell/result.h"
#include "shell/semver.h"
#include "shell/updater/http_client.h"
#include "shell/updater/platform.h"
#include "shell/updater/settings.h"
#include "shell/updater/update_offer.h"

namespace shell::updater {

// The log target of the component's records.
inline constexpr const char *kLogTarget = "shell::updater";

struct UpdaterOptions {
  // The running executable's path; default: the operating system's answer (/proc/self/exe on
  // Linux). A failure is the system's I/O error ("<description> (os error N)").
  std::function<Result<std::filesystem::path>()> executable_path;
  // Builds the HTTP client of each request; default: the libcurl client.
  FetcherFactory fetcher_factory;
  // The platform's values; default: current_platform().
  std::optional<Platform> platform;
};

class Updater {
public:
  // Registration: reads the settings entry. The error text names the entry, then the reader's
  // text: "failed to initialize component `updater`: missing field `pubkey`".
  static Result<Updater> from_settings(const nlohmann::json &entry, SemVer current_version,
                                       UpdaterOptions options = {});
  Updater(Settings settings, SemVer current_version, UpdaterOptions options = {});

  // *Check for an update*: no update (nullopt), an offer, or an error with its display text.
  // Blocks the calling thread while the requests run.
  Result<std::optional<UpdateOffer>> check() const;

  const Settings &settings() const { return settings_; }
  const SemVer &current_version() const { return current_version_; }
  const Platform &platform() const { return platform_; }

private:
  Settings settings_;
  SemVer current_version_;
  Platform platform_;
  std::function<Result<std::filesystem::path>()> executable_path_;
  FetcherFactory fetcher_factory_;
};

// The running executable's path as the operating system reports it.
Result<std::filesystem::path> running_executable_path();

// The bundle path (step A2): the folder holding the executable; when that folder's path contains
// "Contents/MacOS", the folder two levels above it (the ".app" folder). Parents are taken
// lexically; a missing one gives "Failed to determine updater package extract path.".
Result<std::filesystem::path> bundle_path_from_executable(const std::filesystem::path &executable);

// Whether `release` is newer than `running` (the update order of SemVer::compare).
inline bool is_newer(const SemVer &release, const SemVer &running) { return SemVer::compare(release, running) > 0; }

} // namespace shell::updater
