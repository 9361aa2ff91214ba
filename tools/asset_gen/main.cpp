// Build-time generator: turns the start-page files into a table of Brotli streams with the
// content-policy hash of the start script, and the 32 x 32 icon into raw RGBA pixels.
//
// kovrem_asset_gen --output FILE.cpp --icon ICON.png --csp-script KEY
//                  [--set NAME=VALUE]... (--page KEY=PATH | --file KEY=PATH)...
// Pages have their "@NAME@" markers filled; files are taken byte for byte. Entries keep the
// order of the arguments.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/decode.h>
#include <sodium.h>

#include "compress.h"
#include "csp_hash.h"
#include "emit.h"
#include "placeholders.h"
#include "png_rgba.h"

namespace {

// One input from the command line; page is true for a --page entry, whose markers are filled
// before compression.
struct Input {
  std::string key;
  std::string path;
  bool page = false;
};

struct Options {
  std::string output;
  std::string icon;
  std::string csp_script;
  // A repeated --set of the same name keeps only the last value.
  std::map<std::string, std::string> values;
  // Argument order, which becomes the order of the emitted table.
  std::vector<Input> inputs;
};

int fail(const std::string &message) {
  std::cerr << "kovrem_asset_gen: " << message << '\n';
  return 1;
}

// Splits at the first '=': "A=b=c" gives "A" and "b=c". No '=' or an empty left side is rejected;
// an empty right side is accepted.
bool split_pair(const std::string &text, std::string &left, std::string &right) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0)
    return false;
  left = text.substr(0, eq);
  right = text.substr(eq + 1);
  return true;
}

shell::Result<Options> parse(int argc, char **argv) {
  Options options;
  // Every flag takes exactly one value, so i advances by two per pass.
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc)
      return shell::make_error("missing value after " + flag);
    const std::string value = argv[++i];
    std::string left, right;
    if (flag == "--output") {
      options.output = value;
    } else if (flag == "--icon") {
      options.icon = value;
    } else if (flag == "--csp-script") {
      options.csp_script = value;
    } else if (flag == "--set" && split_pair(value, left, right)) {
      options.values[left] = right;
    } else if ((flag == "--page" || flag == "--file") && split_pair(value, left, right)) {
      options.inputs.push_back({left, right, flag == "--page"});
    } else {
      return shell::make_error("bad argument " + flag + " " + value);
    }
  }
  // Repeating --output, --icon or --csp-script is allowed; the last value wins.
  if (options.output.empty() || options.icon.empty() || options.csp_script.empty() ||
      options.inputs.empty()) {
    return shell::make_error("--output, --icon, --csp-script and at least one input are required");
  }
  return options;
}

shell::Result<std::string> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return shell::make_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  // Only bad() on the input stream counts as failure, so an empty file comes back as an empty
  // string.
  if (in.bad())
    return shell::make_error("cannot read " + path);
  return content.str();
}

std::vector<std::uint8_t> as_bytes(const std::string &text) {
  return {text.begin(), text.end()};
}

// One byte larger than expected, so a stream that decodes to more bytes runs out of room and fails
// instead of matching a prefix.
bool decompresses_to(const std::vector<std::uint8_t> &stream, const std::vector<std::uint8_t> &expected) {
  std::vector<std::uint8_t> out(expected.size() + 1);
  std::size_t size = out.size();
  return BrotliDecoderDecompress(stream.size(), stream.data(), &size, out.data()) ==
             BROTLI_DECODER_RESULT_SUCCESS &&
         size == expected.size() && std::equal(expected.begin(), expected.end(), out.begin());
}

} // namespace

int main(int argc, char **argv) {
  // libsodium has to be initialised before csp_sha256 is used.
  if (sodium_init() < 0)
    return fail("libsodium failed to initialise");
  auto options = parse(argc, argv);
  if (!options)
    return fail(options.error().text);

  asset_gen::GeneratedData data;
  for (const Input &input : options->inputs) {
    // Keys are compared against the entries already stored, so the second of two equal keys is
    // rejected.
    for (const asset_gen::StoredAsset &seen : data.assets) {
      if (seen.key == input.key)
        return fail("duplicate key " + input.key);
    }
    auto content = read_file(input.path);
    if (!content)
      return fail(content.error().text);
    if (input.page) {
      // Only pages are filled; --file contents keep any '@' exactly as read.
      content = asset_gen::fill_placeholders(*content, options->values);
      if (!content)
        return fail(input.path + ": " + content.error().text);
    }
    const std::vector<std::uint8_t> bytes = as_bytes(*content);
    auto stream = asset_gen::brotli_compress(bytes);
    if (!stream)
      return fail(input.path + ": " + stream.error().text);
    // Round-trips each stream through the decoder so a stream that does not restore the exact
    // bytes never reaches the output.
    if (!decompresses_to(*stream, bytes))
      return fail(input.path + ": the stream does not decompress to the file");
    // The hash covers the uncompressed bytes after filling, and the key must match exactly; as
    // keys are unique, at most one hash is added.
    if (input.key == options->csp_script)
      data.script_hashes.push_back(asset_gen::csp_sha256(bytes));
    data.assets.push_back({input.key, std::move(*stream)});
  }
  if (data.script_hashes.empty())
    return fail("no input has the key " + options->csp_script);

  auto icon = asset_gen::decode_png_rgba(options->icon);
  if (!icon)
    return fail(icon.error().text);
  // The emitted array and the header's default_window_icon_size both assume 32 x 32 x 4 bytes.
  if (icon->width != 32 || icon->height != 32)
    return fail(options->icon + ": the window icon must be 32 x 32");
  data.icon_rgba = std::move(icon->pixels);

  const std::string source = asset_gen::emit_source(data);
  // Written beside the output and renamed, so a failed write never leaves a partial file at the
  // output path.
  const std::string temporary = options->output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << source;
    // The flush is checked while the stream is open; leaving the block closes the file before the
    // rename.
    if (!out.flush())
      return fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), options->output.c_str()) != 0)
    return fail("cannot write " + options->output);
  return 0;
}
