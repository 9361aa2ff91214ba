/*
 * Replaces a bundle in three renames' worth of steps, all through the caller's rename function:
 * the current bundle is moved to `previous`, anything left standing at the bundle path is removed,
 * and `incoming` is moved in. Once the first rename has succeeded, any later failure goes through
 * restore_previous, which renames `previous` back. When that also fails, previous_kept_error logs
 * the location, appends it to the error, and sets `previous_kept` for the caller.
 */
#include "shell/components/updater/bundle_swap.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "shell/components/updater/io_error.h"
#include "shell/log.h"

namespace shell::updater {
namespace {

// Puts the previous bundle back after `cause`; when that fails, says where it is kept.
Error restore_previous(const std::filesystem::path &previous, const std::filesystem::path &bundle,
                       bool &previous_kept, const RenameFunction &rename, Error cause) {
  // If the restore succeeds, the original cause is returned unchanged, because nothing is left out
  // of place.
  if (rename(previous.c_str(), bundle.c_str()) == 0)
    return cause;
  // errno is read here, straight after the failed rename and before any other call can overwrite
  // it.
  shell::log::target("updater")->error("the previous bundle could not be put back: {}", io_error_text(errno));
  previous_kept = true;
  return previous_kept_error(std::move(cause), previous);
}

} // namespace

Error previous_kept_error(Error cause, const std::filesystem::path &previous) {
  shell::log::target("updater")->error("the previous bundle is kept at {}", previous.string());
  cause.text += ". The previous version could not be put back; it is kept at " + previous.string();
  return cause;
}

Result<void> swap_bundle(const std::filesystem::path &bundle, const std::filesystem::path &incoming,
                         const std::filesystem::path &previous, int &aside_error, bool &previous_kept,
                         const RenameFunction &rename) {
  // errno is copied into `aside_error` before io_error runs, so the caller gets the rename's own
  // code. No file has moved yet.
  if (rename(bundle.c_str(), previous.c_str()) != 0) {
    aside_error = errno;
    return io_error(aside_error);
  }
  std::error_code ec;
  // symlink_status also counts a dangling link as present. The error_code forms do not throw.
  if (std::filesystem::exists(std::filesystem::symlink_status(bundle, ec))) {
    std::filesystem::remove_all(bundle, ec);
    if (ec)
      return restore_previous(previous, bundle, previous_kept, rename, io_error(ec));
  }
  // The incoming bundle must be on the same file system as the bundle, or rename fails here and
  // the previous bundle is put back.
  if (rename(incoming.c_str(), bundle.c_str()) != 0)
    return restore_previous(previous, bundle, previous_kept, rename, io_error(errno));
  return {};
}

} // namespace shell::updater
