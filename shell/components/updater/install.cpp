#include "shell/updater/install.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "shell/components/updater/bundle_swap.h"
#include "shell/components/updater/io_error.h"
#include "shell/components/updater/spawn.h"
#include "shell/components/updater/temp_folder.h"
#include "shell/log.h"
#include "shell/updater/archive.h"
#include "shell/updater/bundle.h"
#include "shell/updater/privileged_move.h"

namespace shell::updater {
namespace {

constexpr std::string_view kBackupPrefix = "current_app_back_";
constexpr std::string_view kExtractionPrefix = "updated_app_extr_";
static_assert(kBackupPrefix.size() == 17 && kExtractionPrefix.size() == 17);

// Removes the working folders when the installation ends, unless one is kept on purpose.
class WorkingFolders {
public:
  WorkingFolders() = default;
  WorkingFolders(const WorkingFolders &) = delete;
  WorkingFolders &operator=(const WorkingFolders &) = delete;
  ~WorkingFolders() {
    if (!backup.empty() && !keep_backup)
      remove_tree(backup);
    if (!extraction.empty())
      remove_tree(extraction);
  }

  std::filesystem::path backup;
  std::filesystem::path extraction;
  bool keep_backup = false; // it holds the only copy of the previous bundle
};

Result<std::filesystem::path> resolved_folder(const std::filesystem::path &folder) {
  std::error_code ec;
  // Resolved, so that no symbolic link stands in the extraction paths.
  auto resolved = std::filesystem::canonical(folder, ec);
  if (ec)
    return io_error(ec);
  return resolved;
}

Result<std::filesystem::path> temp_parent(const InstallOptions &options) {
  std::error_code ec;
  auto parent = options.temp_dir.empty() ? std::filesystem::temp_directory_path(ec) : options.temp_dir;
  if (ec)
    return io_error(ec);
  return resolved_folder(parent);
}

std::filesystem::path without_trailing_separator(std::filesystem::path path) {
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path())
    path = path.parent_path();
  return path;
}

// Both working folders in `parent`.
Result<void> create_working_folders(WorkingFolders &folders, const std::filesystem::path &parent) {
  auto backup = create_temp_folder(parent, kBackupPrefix);
  if (!backup)
    return backup.error();
  folders.backup = *backup;
  auto extraction = create_temp_folder(parent, kExtractionPrefix);
  if (!extraction)
    return extraction.error();
  folders.extraction = *extraction;
  return {};
}

// Beside the bundle, so that the bundle and the new one are renamed within one file system and the
// backup stays where a reboot does not clear it; in the temporary folder when the bundle's folder
// refuses them (the replacement then needs the privileged way anyway).
Result<void> make_working_folders(WorkingFolders &folders, const std::filesystem::path &bundle,
                                  const InstallOptions &options) {
  auto beside = resolved_folder(bundle.parent_path().empty() ? "." : bundle.parent_path());
  if (!beside)
    return beside.error();
  if (::access(beside->c_str(), W_OK | X_OK) == 0)
    return create_working_folders(folders, *beside);
  auto parent = temp_parent(options);
  if (!parent)
    return parent.error();
  return create_working_folders(folders, *parent);
}

bool needs_privileges(int error) {
  // EXDEV: the working folders lie on another file system because the bundle's folder refused them.
  return error == EACCES || error == EPERM || error == EXDEV;
}

} // namespace

Result<void> install(std::span<const std::uint8_t> archive, const std::filesystem::path &bundle_path,
                     std::string_view expected_identifier, const InstallOptions &options) {
  const auto bundle = without_trailing_separator(bundle_path);
  if (auto ours = check_bundle_identifier(bundle, expected_identifier); !ours)
    return ours;

  WorkingFolders folders;
  if (auto made = make_working_folders(folders, bundle, options); !made)
    return made;

  // The new bundle folder is opened by the same users as the previous one when the archive does not
  // say otherwise.
  struct stat previous {};
  if (::stat(bundle.c_str(), &previous) != 0)
    return io_error(errno);
  if (auto extracted = extract_bundle_archive(archive, folders.extraction, previous.st_mode & 0777);
      !extracted)
    return extracted;
  if (auto same = check_new_bundle_identifier(folders.extraction, expected_identifier); !same)
    return same;
  if (auto runnable = check_bundle_executable(folders.extraction); !runnable)
    return runnable;

  int aside_error = 0;
  auto swapped = swap_bundle(bundle, folders.extraction, folders.backup / "current_app", aside_error,
                             folders.keep_backup, &std::rename);
  if (swapped) {
    // Renews the bundle folder's modification time; the outcome does not matter.
    (void)run_and_wait({"touch", bundle.string()});
    return {};
  }
  if (aside_error == 0 || !needs_privileges(aside_error))
    return swapped;
  shell::log::target("updater")->debug("administrator privileges are needed to replace {}", bundle.string());
  // The privileged script renews the time itself.
  return privileged_replace(options.privileged_program, bundle, folders.extraction);
}

} // namespace shell::updater
