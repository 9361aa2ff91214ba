/*
 * Turns a request path into candidate asset keys and serves the first key present, with the MIME
 * type of that key.
 */
#include "shell/assets.h"
#include "shell/hex.h"

namespace shell {

namespace {

// "%XX" becomes the byte XX; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "%41" at the very end still decodes, since i + 2 is its last index.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit_value(text[i + 1]);
      const int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

} // namespace

// "/docs/" gives "/docs", "/docs.html", "/docs/index.html" and "/index.html". An empty path gives
// "/index.html" first. The last candidate makes any unknown path fall back to "/index.html".
std::vector<std::string> local_request_candidates(std::string_view request_path) {
  if (request_path.ends_with('/'))
    request_path.remove_suffix(1);
  std::string key = percent_decode(request_path);
  if (key.empty())
    key = "index.html";
  if (!key.starts_with('/'))
    key.insert(key.begin(), '/');
  return {key, key + ".html", key + "/index.html", "/index.html"};
}

std::optional<LocalResponse> serve_local_request(const Assets &assets, std::string_view request_path) {
  for (std::string &key : local_request_candidates(request_path)) {
    if (std::optional<Bytes> body = assets.get(key)) {
      const std::string_view mime = mime_type_for(key);
      return LocalResponse{std::move(key), std::move(*body), mime};
    }
  }
  return std::nullopt;
}

} // namespace shell
