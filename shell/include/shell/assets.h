#pragma once
// Files compiled into the program (one Brotli stream each) and the rules by which the local page
// server turns a request path into one of them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class App;

using Bytes = std::vector<std::uint8_t>;

// One table entry: the exact key ("/index.html") and its stored Brotli stream.
struct EmbeddedAsset {
  std::string_view key;
  std::span<const std::uint8_t> stored;
};

enum class CspHashKind { script, style };

// A content-policy hash source such as "'sha256-…'".
struct CspHash {
  CspHashKind kind;
  std::string_view text;
};

// The hashes that belong to one HTML page only.
struct PageCspHashes {
  std::string_view page;
  std::span<const CspHash> hashes;
};

// What the shell asks of an application's asset table.
class Assets {
public:
  virtual ~Assets() = default;

  // Called once with the running application before any page is served.
  virtual void setup(App &app) = 0;
  // The decompressed bytes of the entry with exactly this key, or nothing.
  virtual std::optional<Bytes> get(std::string_view key) const = 0;
  // Every entry in table order, with its stored (compressed) bytes.
  virtual std::vector<EmbeddedAsset> entries() const = 0;
  // The global hashes followed by the page's own.
  virtual std::vector<CspHash> hashes(std::string_view html_path) const = 0;
};

// A read-only table over static data. Keeps no state: every get decompresses again, and all
// operations may be called from any thread.
class EmbeddedAssets final : public Assets {
public:
  EmbeddedAssets(std::span<const EmbeddedAsset> table, std::span<const CspHash> global_hashes,
                 std::span<const PageCspHashes> page_hashes = {});

  void setup(App &app) override;
  std::optional<Bytes> get(std::string_view key) const override;
  std::vector<EmbeddedAsset> entries() const override;
  std::vector<CspHash> hashes(std::string_view html_path) const override;

private:
  std::span<const EmbeddedAsset> table_;
  std::span<const CspHash> global_hashes_;
  std::span<const PageCspHashes> page_hashes_;
};

// Decompresses one complete Brotli stream through 4096-byte buffers. A stream that is damaged,
// cut short or followed by extra bytes gives nothing.
std::optional<Bytes> brotli_decompress(std::span<const std::uint8_t> stream);

// The keys the local page server tries for a request path, in order: one trailing "/" dropped,
// percent-decoded, "index.html" when empty, a leading "/" ensured; then the key, the key + ".html",
// the key + "/index.html" and finally "/index.html". The path is only ever a lookup key.
std::vector<std::string> local_request_candidates(std::string_view request_path);

struct LocalResponse {
  std::string key; // the key that answered
  Bytes body;
  std::string_view mime_type;
};

// The first candidate key of the request path that the table answers, or nothing.
std::optional<LocalResponse> serve_local_request(const Assets &assets, std::string_view request_path);

// Content type for a served key, by its extension (html, js, svg, woff2); anything else is
// "application/octet-stream".
std::string_view mime_type_for(std::string_view key);

} // namespace shell
