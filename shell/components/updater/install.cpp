#include "shell/updater/install.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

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

Result<std::filesystem::path> temp_parent(const InstallOptions &options) {
  std::error_code ec;
  auto parent = options.temp_dir.empty() ? std::filesystem::temp_directory_path(ec) : options.temp_dir;
  if (ec)
    return io_error(ec);
  // Resolved, so that no symbolic link stands in the extraction paths.
  auto resolved = std::filesystem::canonical(parent, ec);
  if (ec)
    return io_error(ec);
  return resolved;
}

std::filesystem::path without_trailing_separator(std::filesystem::path path) {
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path())
    path = path.parent_path();
  return path;
}

bool is_permission_denied(int error) {
  return error == EACCES || error == EPERM;
}

bool rename_path(const std::filesystem::path &from, const std::filesystem::path &to, int &error) {
  if (std::rename(from.c_str(), to.c_str()) == 0)
    return true;
  error = errno;
  return false;
}

// Puts the previous bundle back at `bundle`; keeps the backup folder when that fails.
void restore_previous(WorkingFolders &folders, const std::filesystem::path &previous,
                      const std::filesystem::path &bundle) {
  int error = 0;
  if (!rename_path(previous, bundle, error)) {
    folders.keep_backup = true;
    shell::log::target("updater")->error("the previous bundle could not be put back; it is kept at {}: {}",
                                         previous.string(), io_error_text(error));
  }
}

} // namespace

Result<void> install(std::span<const std::uint8_t> archive, const std::filesystem::path &bundle_path,
                     std::string_view expected_identifier, const InstallOptions &options) {
  const auto bundle = without_trailing_separator(bundle_path);
  if (auto ours = check_bundle_identifier(bundle, expected_identifier); !ours)
    return ours;

  auto parent = temp_parent(options);
  if (!parent)
    return parent.error();

  WorkingFolders folders;
  auto backup = create_temp_folder(*parent, kBackupPrefix);
  if (!backup)
    return backup.error();
  folders.backup = *backup;
  auto extraction = create_temp_folder(*parent, kExtractionPrefix);
  if (!extraction)
    return extraction.error();
  folders.extraction = *extraction;

  if (auto extracted = extract_bundle_archive(archive, folders.extraction); !extracted)
    return extracted;

  const auto previous = folders.backup / "current_app";
  int error = 0;
  if (rename_path(bundle, previous, error)) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(bundle, ec))) {
      std::filesystem::remove_all(bundle, ec);
      if (ec) {
        restore_previous(folders, previous, bundle);
        return io_error(ec);
      }
    }
    if (!rename_path(folders.extraction, bundle, error)) {
      restore_previous(folders, previous, bundle);
      return io_error(error);
    }
  } else if (is_permission_denied(error)) {
    shell::log::target("updater")->debug("administrator privileges are needed to replace {}",
                                         bundle.string());
    if (auto replaced = privileged_replace(options.privileged_program, bundle, folders.extraction);
        !replaced) {
      return replaced;
    }
  } else {
    return io_error(error);
  }

  // Renews the bundle folder's modification time; the outcome does not matter.
  (void)run_and_wait({"touch", bundle.string()});
  return {};
}

} // namespace shell::updater
