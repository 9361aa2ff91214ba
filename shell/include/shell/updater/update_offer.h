#pragma once
// The update offer: the result of a check when a newer release exists, and the input of
// *download and install*.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/core/rfc3339.h"
#include "shell/updater/http_client.h"

namespace shell::updater {

struct UpdateOffer {
  std::string version;                 // the release's version, printed as a semantic version
  std::string current_version;         // the running version, printed the same way
  std::optional<Rfc3339Time> pub_date; // "pub_date", when given
  std::optional<std::string> notes;    // "notes", when given
  std::string download_url;            // the archive address chosen for this platform
  std::string signature;               // the signature text chosen for this platform
  std::string platform_key;            // the key whose entry was chosen (e.g. "linux-x86_64-app")
  nlohmann::json raw_json;             // the release document as received
  RequestSettings request;             // headers, time-out, proxy and TLS switches of the check
  std::filesystem::path bundle_path;   // the installed bundle, derived when the check was set up
};

// Downloads the offer's archive with its request settings (see download() in http_client.h).
inline Result<std::vector<std::uint8_t>> download(const UpdateOffer &offer) {
  return download(offer.download_url, offer.request.headers, offer.request);
}

} // namespace shell::updater
