#pragma once
// Build-time values written into page files in place of "@NAME@" markers.

#include <map>
#include <string>

#include "shell/result.h"

namespace asset_gen {

// Replaces every "@NAME@" whose NAME is in values. A marker left over (an upper-case name between
// two "@" that has no value) is an error, so a misspelt marker cannot reach the program.
shell::Result<std::string> fill_placeholders(const std::string &text,
                                             const std::map<std::string, std::string> &values);

} // namespace asset_gen
