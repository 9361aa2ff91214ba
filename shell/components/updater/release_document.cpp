/*
 * Turns an update server's JSON response into a ReleaseDocument and picks the archive for the
 * running platform. read_release_document reads each known member with small typed readers that
 * return json_text errors, skipping unknown keys and null values. It then requires a version and
 * either a platforms map or a top-level url and signature. choose_archive tries the caller's keys
 * in order against that map or the single entry.
 */
#include "shell/updater/release_document.h"

#include "shell/components/updater/json_text.h"
#include "shell/web_url.h"

namespace shell::updater {
namespace {

using json = nlohmann::json;
namespace jt = json_text;

Result<std::string> read_string(const json &v) {
  if (!v.is_string()) return jt::invalid_type(v, "a string");
  return v.get<std::string>();
}

// The URL is parsed and re-serialised, so the stored text is in normalised form; a parse failure's
// text becomes the "expected" part of the error.
Result<std::string> read_url(const json &v) {
  if (!v.is_string()) return jt::invalid_type(v, "a string representing an URL");
  auto url = parse_web_url(v.get_ref<const std::string &>());
  if (!url) return jt::invalid_value(v, url.error().text);
  return url->serialize();
}

Result<SemVer> read_version(const json &v) {
  if (!v.is_string()) return jt::invalid_type(v, "a string");
  std::string_view text = v.get_ref<const std::string &>();
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return SemVer::parse(text);
}

// Unknown keys are ignored; when both url and signature are missing, url is reported.
Result<PlatformEntry> read_entry(const json &v) {
  if (!v.is_object()) return jt::invalid_type(v, "struct PlatformEntry");
  std::optional<std::string> url, signature;
  for (const auto &[key, value] : v.items()) {
    if (value.is_null()) continue; // null counts as absent
    if (key == "url") {
      auto u = read_url(value);
      if (!u) return u.error();
      url = std::move(*u);
    } else if (key == "signature") {
      auto s = read_string(value);
      if (!s) return s.error();
      signature = std::move(*s);
    }
  }
  if (!url) return jt::missing_field("url");
  if (!signature) return jt::missing_field("signature");
  return PlatformEntry{std::move(*url), std::move(*signature)};
}

Result<std::map<std::string, PlatformEntry>> read_platforms(const json &v) {
  if (!v.is_object()) return jt::invalid_type(v, "a map");
  std::map<std::string, PlatformEntry> out;
  for (const auto &[key, value] : v.items()) {
    if (value.is_null()) continue; // null counts as absent
    auto entry = read_entry(value);
    if (!entry) return entry.error();
    out.emplace(key, std::move(*entry));
  }
  return out;
}

} // namespace

Result<ReleaseDocument> read_release_document(const json &document) {
  if (!document.is_object()) return jt::invalid_type(document, "struct ReleaseDocument");

  std::optional<SemVer> version;
  std::optional<std::string> notes, pub_date, url, signature;
  std::optional<std::map<std::string, PlatformEntry>> platforms;

  // Members in key order (the object keeps the last value of a repeated key).
  for (const auto &[key, value] : document.items()) {
    if (value.is_null()) continue; // null counts as absent
    // "name" is an alias of "version"; giving both with non-null values is reported as a duplicate
    // rather than one overriding the other.
    if (key == "version" || key == "name") {
      if (version) return jt::duplicate_field("version");
      auto v = read_version(value);
      if (!v) return v.error();
      version = std::move(*v);
    } else if (key == "notes") {
      auto s = read_string(value);
      if (!s) return s.error();
      notes = std::move(*s);
    } else if (key == "pub_date") {
      auto s = read_string(value);
      if (!s) return s.error();
      pub_date = std::move(*s);
    } else if (key == "platforms") {
      auto p = read_platforms(value);
      if (!p) return p.error();
      platforms = std::move(*p);
    } else if (key == "url") {
      auto u = read_url(value);
      if (!u) return u.error();
      url = std::move(*u);
    } else if (key == "signature") {
      auto s = read_string(value);
      if (!s) return s.error();
      signature = std::move(*s);
    }
  }
  if (!version) return jt::missing_field("version");

  ReleaseDocument doc;
  doc.version = std::move(*version);
  doc.notes = std::move(notes);
  if (pub_date) {
    // pub_date is checked only after the loop, and its error wraps the RFC 3339 parser's text.
    auto t = parse_rfc3339(*pub_date);
    if (!t) return make_error("invalid value for `pub_date`: " + t.error().text);
    doc.pub_date = *t;
  }
  // With a platforms map, top-level url and signature are ignored even when present.
  if (platforms) {
    doc.platforms = std::move(platforms);
  } else {
    if (!url) return make_error("the `url` field was not set on the updater response");
    if (!signature) return make_error("the `signature` field was not set on the updater response");
    doc.any_platform = PlatformEntry{std::move(*url), std::move(*signature)};
  }
  return doc;
}

// With a platforms map, the first key present wins; with a single entry, the first key always
// matches and is reported as the chosen one. No match, or an empty key list, yields an error
// listing the keys, e.g. ["linux-x86_64"].
Result<ChosenArchive> choose_archive(const ReleaseDocument &document, const std::vector<std::string> &keys) {
  for (const auto &key : keys) {
    if (document.platforms) {
      if (auto it = document.platforms->find(key); it != document.platforms->end())
        return ChosenArchive{key, it->second};
    } else if (document.any_platform) {
      return ChosenArchive{key, *document.any_platform};
    }
  }
  std::string list = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) list += ", ";
    list += json_text::quoted(keys[i]);
  }
  list += "]";
  return make_error("None of the fallback platforms `" + list + "` were found in the response `platforms` object");
}

} // namespace shell::updater
