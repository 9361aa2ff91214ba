// A shell application that drives the updater the way the application will: in its setup step it
// registers the updater component and opens a window, then a task checks for an update, downloads
// and installs an offer and restarts. It reports each step on stderr, one line each, prefixed with
// "update-driver <version>:":
//   started exe <path> pid <pid> args <JSON array of the arguments without argument 0>
//   state file present|absent        (the window-state file, written by the exit hooks)
//   no update | offer <version> | check failed: <text>
//   installed | install failed: <text>
//
// Its version is compiled in (DRIVER_VERSION). The updater entry is the application's: the panel's
// release document and the build's public key (GUNCELLEME_PUBKEY). The switch
// --updater-settings=<JSON> replaces that entry; every other argument is ignored and passed on to the
// relaunched program unchanged.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/builder.h"
#include "shell/components.h"
#include "shell/window_state/config_folder.h"

namespace {

constexpr std::string_view kIdentifier = "com.dunroyazilim.kovrem";
constexpr std::string_view kEndpoint = "https://panel.kovrem.test/masaustu/latest.json";
constexpr std::string_view kSettingsSwitch = "--updater-settings=";

std::string g_version;

void report(const std::string &line) {
  std::fprintf(stderr, "update-driver %s: %s\n", g_version.c_str(), line.c_str());
  std::fflush(stderr);
}

bool state_file_present() {
  auto folder = shell::window_state::config_folder(kIdentifier, shell::window_state::process_environment());
  std::error_code ec;
  return folder &&
         std::filesystem::exists(*folder / shell::window_state::WindowStateSettings{}.file_name, ec);
}

using CheckResult = shell::Result<std::optional<shell::updater::UpdateOffer>>;

// The blocking-pool calls capture only pointers into this frame: built with gcc 12, Runtime::blocking
// destroys a callable that owns memory twice, while two pointers sit inside the std::function and
// survive the extra copy. Results travel in an optional: the pool needs a default-constructible value.
asio::awaitable<void> update_task(shell::App app) {
  const shell::App *a = &app;
  auto checked = co_await app.runtime().blocking<std::optional<CheckResult>>(
      [a]() -> std::optional<CheckResult> { return shell::check_for_update(*a); });
  if (!*checked) {
    report("check failed: " + checked->error().text);
    co_return;
  }
  if (!**checked) {
    report("no update");
    co_return;
  }
  const shell::updater::UpdateOffer offer = std::move(***checked);
  report("offer " + offer.version);

  const shell::updater::UpdateOffer *o = &offer;
  auto installed = co_await app.runtime().blocking<std::optional<shell::Result<void>>>(
      [a, o]() -> std::optional<shell::Result<void>> { return shell::download_and_install_update(*a, *o); });
  if (!*installed) {
    report("install failed: " + installed->error().text);
    co_return;
  }
  report("installed");
  app.restart();
}

} // namespace

int main(int argc, char **argv) {
  auto version = shell::SemVer::parse(DRIVER_VERSION);
  if (!version) {
    std::fprintf(stderr, "bad DRIVER_VERSION: %s\n", version.error().text.c_str());
    return 2;
  }
  g_version = version->to_string();

  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  report("started exe " + exe.string() + " pid " + std::to_string(::getpid()) + " args " +
         nlohmann::json(arguments).dump());
  report(std::string("state file ") + (state_file_present() ? "present" : "absent"));

  nlohmann::json entry = {
      {"endpoints", nlohmann::json::array({std::string(kEndpoint)})},
      {"pubkey", std::string(GUNCELLEME_PUBKEY)},
      {"windows", {{"installMode", "passive"}}},
  };
  for (const auto &a : arguments) {
    if (!a.starts_with(kSettingsSwitch))
      continue;
    entry = nlohmann::json::parse(a.substr(kSettingsSwitch.size()), nullptr, false);
    if (entry.is_discarded()) {
      std::fprintf(stderr, "%s holds no JSON\n", std::string(kSettingsSwitch).c_str());
      return 2;
    }
  }

  shell::Context context;
  context.config.product_name = "Kovrem";
  context.config.version = g_version;
  context.config.identifier = std::string(kIdentifier);
  context.config.components["updater"] = std::move(entry);
  context.package.name = "Kovrem";
  context.package.version = *version;

  shell::Builder builder;
  builder.component(shell::make_window_state_component({}));
  builder.setup([](shell::App &app) -> shell::Result<void> {
    if (auto r = app.register_component(shell::make_updater_component()); !r)
      return r;
    shell::WindowOptions options;
    options.label = "main";
    options.url = "about:blank";
    options.title = "Kovrem Update Driver";
    if (auto window = app.create_window(std::move(options)); !window)
      return window.error();
    app.runtime().spawn(update_task(app));
    return {};
  });

  auto application = std::move(builder).build(std::move(context));
  if (!application) {
    std::fprintf(stderr, "build failed: %s\n", application.error().debug_text().c_str());
    return 3;
  }
  (*application)->run([](shell::App &, shell::RunEvent) {});
}
