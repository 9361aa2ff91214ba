#pragma once
// The release document an update endpoint answers with, and the choice of this platform's archive.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/rfc3339.h"
#include "shell/result.h"
#include "shell/semver.h"

namespace shell::updater {

struct PlatformEntry {
  std::string url;       // absolute URL, serialized
  std::string signature; // the signature text
  friend bool operator==(const PlatformEntry &, const PlatformEntry &) = default;
};

struct ReleaseDocument {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<Rfc3339Time> pub_date;
  // Present when the document has "platforms"; the top-level "url" and "signature" are then ignored.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  // Without "platforms": the top-level "url" and "signature", which serve every platform.
  std::optional<PlatformEntry> any_platform;
};

// Reads a JSON value as a release document.
//  - null counts as absent; keys not named here are ignored;
//  - "version" (also accepted as "name"): a string; leading "v"s are removed and the rest must be a
//    semantic version; "version" together with "name" gives "duplicate field `version`";
//  - "notes", "pub_date", "signature": strings; "url": a string that parses as an absolute URL;
//  - "platforms": an object of entries, each an object with "url" (absolute URL) and "signature";
//  - failures are found in this order: a member of the wrong type or value, or the duplicate
//    version (members in key order); "missing field `version`"; "invalid value for `pub_date`: …"
//    (RFC 3339); without "platforms", "the `url` field was not set on the updater response", then
//    "the `signature` field was not set on the updater response".
Result<ReleaseDocument> read_release_document(const nlohmann::json &document);

// The first key of `keys` for which the document holds an archive address and a signature. Fails
// with "None of the fallback platforms `[\"k1\", \"k2\"]` were found in the response `platforms`
// object".
struct ChosenArchive {
  std::string key;
  PlatformEntry entry;
};
Result<ChosenArchive> choose_archive(const ReleaseDocument &document, const std::vector<std::string> &keys);

} // namespace shell::updater
