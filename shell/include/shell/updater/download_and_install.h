#pragma once
// *Download and install*: fetch the offered archive, verify its Minisign signature with the
// configured public key, and replace the installed bundle. Each step runs only when the one before
// succeeded; nothing is written to disk before the signature is verified. A bundle path that is not a
// bundle with `bundle_identifier` is refused first, before the download.

#include <string_view>

#include "shell/result.h"
#include "shell/updater/install.h"
#include "shell/updater/update_offer.h"

namespace shell::updater {

Result<void> download_and_install(const UpdateOffer &offer, std::string_view pubkey,
                                  std::string_view bundle_identifier, const InstallOptions &options = {});

} // namespace shell::updater
