/*
 * Checks verify_signature against signatures made by the minisign tool over one fixed archive: it
 * must accept both the pre-hashed and the legacy kind and name each way a signature, a key or the
 * archive can be wrong. Keys and signatures are made once for the suite and shared through static
 * members. Tests alter them by decoding the base64 file text, rewriting one line and encoding it
 * again, and error_of reduces each result to its error text or "(verified)".
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/updater/base64.h"
#include "shell/updater/minisign.h"
#include "test_support.h"

namespace {

using namespace updater_test;
using shell::updater::verify_signature;

// Exact error texts expected from verify_signature.
constexpr const char *kWrongKey = "The signature was created with a different key than the one provided";
constexpr const char *kFailed = "The signature verification failed";
constexpr const char *kEncoding = "Invalid encoding in minisign data";
constexpr const char *kAlgorithm = "This signature algorithm is not supported by this implementation";

// Dereferences the result unchecked, so it is only used on base64 text the tests made themselves.
std::string decode(const std::string &b64) {
  return *shell::updater::base64_decode_text(b64);
}

// "a\nb\n" and "a\nb" both give {"a", "b"}; a '\r' before the newline stays part of the line.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size())
    lines.push_back(text.substr(start));
  return lines;
}

// Ends every line with '\n', so joining the lines of text that ends in a newline gives that text
// back.
std::string join_lines(const std::vector<std::string> &lines) {
  std::string text;
  for (const auto &l : lines)
    text += l + "\n";
  return text;
}

// Rewrites line `index` of the file text inside a base64 signature or key.
std::string with_line(const std::string &b64, std::size_t index, const std::string &line) {
  // at() throws for an index past the last line instead of writing out of range.
  auto lines = lines_of(decode(b64));
  lines.at(index) = line;
  return base64(join_lines(lines));
}

// Replaces the two algorithm bytes of a base64 key or signature line.
std::string with_algorithm(const std::string &line, const char *algorithm) {
  // Bytes 0 and 1 of a decoded key or signature line hold the algorithm; byte 1 is 'D' for
  // pre-hashed and 'd' for legacy signatures.
  auto bytes = *shell::updater::base64_decode(line);
  bytes[0] = static_cast<std::uint8_t>(algorithm[0]);
  bytes[1] = static_cast<std::uint8_t>(algorithm[1]);
  return base64(std::string(bytes.begin(), bytes.end()));
}

class Minisign : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Held through a unique_ptr so the folder can be removed in TearDownTestSuite, after all tests
    // have run.
    dir_ = std::make_unique<TempDir>();
    keys_ = make_key_pair(dir_->path(), "release");
    other_keys_ = make_key_pair(dir_->path(), "other");
    // Byte i is i * 7919 % 251, always below 251: byte 1 is 138 and byte 2 is 25.
    std::string data(100000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<char>(i * 7919 % 251);
    write_file(*dir_ / "update.tar.gz", data);
    archive_ = read_bytes(*dir_ / "update.tar.gz");
    prehashed_ = sign_file(keys_, *dir_ / "update.tar.gz", false);
    // The last argument true asks for the legacy kind, as the first test confirms.
    legacy_ = sign_file(keys_, *dir_ / "update.tar.gz", true);
    signed_by_other_ = sign_file(other_keys_, *dir_ / "update.tar.gz", false);
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static std::string error_of(const std::string &signature, const std::string &pubkey) {
    const auto result = verify_signature(archive_, signature, pubkey);
    return result ? std::string("(verified)") : result.error().text;
  }

  static inline std::unique_ptr<TempDir> dir_;
  static inline KeyPair keys_, other_keys_;
  static inline std::vector<std::uint8_t> archive_;
  static inline std::string prehashed_, legacy_, signed_by_other_;
};

TEST_F(Minisign, AcceptsPrehashedAndLegacySignaturesOfTheArchive) {
  // The minisign tool made one signature of each kind.
  EXPECT_EQ(decode(prehashed_)[0], 'u') << "untrusted comment line first";
  EXPECT_EQ(shell::updater::base64_decode(lines_of(decode(prehashed_))[1])->at(1), 'D');
  EXPECT_EQ(shell::updater::base64_decode(lines_of(decode(legacy_))[1])->at(1), 'd');

  for (const auto &signature : {prehashed_, legacy_}) {
    const auto result = verify_signature(archive_, signature, keys_.public_key_b64());
    EXPECT_TRUE(result.has_value()) << result.error().text;
  }
}

TEST_F(Minisign, RefusesAnotherKeyAChangedArchiveAndAChangedTrustedComment) {
  const std::string pubkey = keys_.public_key_b64();
  EXPECT_EQ(error_of(signed_by_other_, pubkey), kWrongKey);
  EXPECT_EQ(error_of(prehashed_, other_keys_.public_key_b64()), kWrongKey);

  auto changed = archive_;
  // Flips one bit of the middle byte.
  changed[changed.size() / 2] ^= 1;
  for (const auto &signature : {prehashed_, legacy_}) {
    EXPECT_EQ(verify_signature(changed, signature, pubkey).error().text, kFailed);
    // An empty archive fails the same way as a changed one.
    EXPECT_EQ(verify_signature({}, signature, pubkey).error().text, kFailed);
    EXPECT_EQ(error_of(with_line(signature, 2, "trusted comment: timestamp:1700000001"), pubkey), kFailed);
  }
  // A pre-hashed signature relabelled as legacy (and back) no longer verifies.
  const auto sig_line = lines_of(decode(prehashed_))[1];
  // The signature's bytes stay as they were; only the two algorithm bytes are swapped.
  EXPECT_EQ(error_of(with_line(prehashed_, 1, with_algorithm(sig_line, "Ed")), pubkey), kFailed);
  const auto legacy_line = lines_of(decode(legacy_))[1];
  EXPECT_EQ(error_of(with_line(legacy_, 1, with_algorithm(legacy_line, "ED")), pubkey), kFailed);
}

TEST_F(Minisign, NamesFilesOfTheWrongFormAndOtherAlgorithms) {
  const std::string pubkey = keys_.public_key_b64();
  const auto pub_lines = lines_of(read_file(keys_.public_key));
  const auto sig_lines = lines_of(decode(prehashed_));

  struct Case {
    const char *name;
    std::string signature, pubkey, expected;
  };
  // Each case changes one line or field; the last two show an ED key and CRLF line ends are still
  // accepted.
  const Case cases[] = {
      {"three signature lines", base64(join_lines({sig_lines[0], sig_lines[1], sig_lines[2]})), pubkey,
       kEncoding},
      {"signature line not base64", with_line(prehashed_, 1, "not*base64"), pubkey, kEncoding},
      {"signature line too short", with_line(prehashed_, 1, sig_lines[1].substr(0, 96)), pubkey, kEncoding},
      {"no trusted comment prefix", with_line(prehashed_, 2, "comment: timestamp:1700000000"), pubkey,
       kEncoding},
      {"global signature not 64 bytes", with_line(prehashed_, 3, "AAAA"), pubkey, kEncoding},
      {"signature algorithm", with_line(prehashed_, 1, with_algorithm(sig_lines[1], "EX")), pubkey,
       kAlgorithm},
      {"key file of one line", prehashed_, base64(pub_lines[1] + "\n"), kEncoding},
      {"key line too long", prehashed_, base64(pub_lines[0] + "\n" + pub_lines[1] + "AAAA\n"), kEncoding},
      {"key algorithm", prehashed_, base64(pub_lines[0] + "\n" + with_algorithm(pub_lines[1], "Ex") + "\n"),
       kAlgorithm},
      {"key algorithm ED", prehashed_,
       base64(pub_lines[0] + "\n" + with_algorithm(pub_lines[1], "ED") + "\n"), "(verified)"},
      {"CRLF line ends",
       base64(
           join_lines({sig_lines[0] + "\r", sig_lines[1] + "\r", sig_lines[2] + "\r", sig_lines[3] + "\r"})),
       pubkey, "(verified)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(c.signature, c.pubkey), c.expected);
  }
}

TEST_F(Minisign, PassesOnTheBase64AndUtf8Texts) {
  const std::string pubkey = keys_.public_key_b64();
  const std::string sentence =
      " could not be decoded, please check if it is a valid base64 string. The signature "
      "must be the contents of the `.sig` file generated by the packaging tool, as a string.";
  // A space inserted after four characters of the key is reported as symbol 32 at offset 4.
  EXPECT_EQ(error_of(prehashed_, pubkey.substr(0, 4) + " " + pubkey.substr(4)),
            "Invalid symbol 32, offset 4.");
  EXPECT_EQ(error_of("TWFuT", pubkey), "Invalid input length: 5");
  // The same sentence naming the input comes back whether the text is passed as the signature or
  // as the key.
  EXPECT_EQ(error_of("//79", pubkey), "The signature //79" + sentence);
  EXPECT_EQ(error_of(prehashed_, "//79"), "The signature //79" + sentence);
  EXPECT_EQ(error_of("TR==", pubkey), "Invalid last symbol 82, offset 1.");
  EXPECT_EQ(error_of(prehashed_, "TWE"), "Invalid padding");
}

} // namespace
