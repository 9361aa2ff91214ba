#pragma once
// The table of permitted commands and the permission authority made from it.

#include <memory>

#include <shell/acl.h>
#include <shell/result.h>

namespace kovrem {

// Builds `YETKI_TABLOSU`: the 92 built-in commands that local pages of window "main" may call, key
// after key in byte order; every other field empty. Fails when the window pattern is not a glob.
shell::Result<shell::acl::Table> YETKI_TABLOSU();

// The permission authority from `YETKI_TANIMLARI` and `YETKI_TABLOSU`.
shell::Result<std::shared_ptr<shell::acl::Authority>> yetki_otoritesi();

} // namespace kovrem
