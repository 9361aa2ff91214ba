/*
 * Copies text while replacing "@NAME@" markers with values from a map. The loop finds each '@',
 * takes the text up to the next '@' as a candidate name, and either substitutes the value or
 * copies the '@' through as plain text. A valid name with no value stops with an error.
 */
#include "placeholders.h"

#include <algorithm>

namespace asset_gen {

namespace {

// Non-empty and made only of 'A'-'Z', '0'-'9' and '_'.
bool is_marker_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

} // namespace

shell::Result<std::string> fill_placeholders(const std::string &text,
                                             const std::map<std::string, std::string> &values) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('@', pos);
    if (open == std::string::npos)
      break;
    const std::size_t close = text.find('@', open + 1);
    const std::string_view name = close == std::string::npos
                                      ? std::string_view{}
                                      : std::string_view(text).substr(open + 1, close - open - 1);
    // Not a marker: copies up to and including this '@' and resumes after it, so it can still open
    // the next marker; in "x@b@C@" the "@b@" fails and "@C@" is filled.
    if (!is_marker_name(name)) {
      out.append(text, pos, open + 1 - pos);
      pos = open + 1;
      continue;
    }
    const auto value = values.find(std::string(name));
    if (value == values.end())
      return shell::make_error("no value for @" + std::string(name) + "@");
    out.append(text, pos, open - pos);
    out += value->second;
    // Resumes after the closing '@'; substituted values are not scanned again.
    pos = close + 1;
  }
  // Copies whatever follows the last marker or lone '@'.
  out.append(text, pos);
  return out;
}

} // namespace asset_gen
