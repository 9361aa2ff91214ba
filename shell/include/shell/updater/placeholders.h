#pragma once
// Placeholders of an endpoint address.

#include <string>
#include <string_view>

#include "shell/updater/platform.h"

namespace shell::updater {

// The running version for an address: every control byte (0x00-0x1F, 0x7F), every "+" and every
// byte of a non-ASCII character becomes "%XX" (upper-case hex); other bytes stay. 0.1.1+7 → 0.1.1%2B7.
std::string encode_version(std::string_view version);

// Replaces every occurrence of each placeholder, in this order: "%7B%7Bcurrent_version%7D%7D",
// "%7B%7Btarget%7D%7D", "%7B%7Barch%7D%7D", "%7B%7Bbundle_type%7D%7D" (as they stand in a parsed
// path), then "{{current_version}}", "{{target}}", "{{arch}}", "{{bundle_type}}" (as in a query).
std::string replace_placeholders(std::string address, std::string_view encoded_version, const Platform &platform);

} // namespace shell::updater
