#include "shell/updater/download_and_install.h"

#include "shell/log.h"
#include "shell/updater/bundle.h"
#include "shell/updater/minisign.h"
#include "shell/updater/updater.h"

namespace shell::updater {

Result<void> download_and_install(const UpdateOffer &offer, std::string_view pubkey,
                                  std::string_view bundle_identifier, const InstallOptions &options) {
  // An installation that is not a bundle of this application is told so before anything is fetched.
  if (auto ours = check_bundle_identifier(offer.bundle_path, bundle_identifier); !ours)
    return ours;
  auto archive = download(offer);
  if (!archive)
    return archive.error();
  if (auto verified = verify_signature(*archive, offer.signature, pubkey); !verified)
    return verified.error();
  log::target(kLogTarget)->info("installing update {} into {}", offer.version, offer.bundle_path.string());
  return install(*archive, offer.bundle_path, bundle_identifier, options);
}

} // namespace shell::updater
