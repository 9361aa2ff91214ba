#pragma once
// The permission definitions of the shell's command groups and components.

#include <shell/acl.h>

namespace kovrem {

// Builds `YETKI_TANIMLARI`: one entry per definition key, each with its set "default".
shell::acl::Definitions YETKI_TANIMLARI();

} // namespace kovrem
