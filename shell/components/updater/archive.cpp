#include "shell/updater/archive.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include "shell/components/updater/io_error.h"

namespace shell::updater {
namespace {

struct ReaderFree {
  void operator()(archive *a) const { archive_read_free(a); }
};
struct WriterFree {
  void operator()(archive *a) const { archive_write_free(a); }
};

constexpr int kWriteFlags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                            ARCHIVE_EXTRACT_SECURE_NODOTDOT;

Error archive_failure(archive *a, std::string_view fallback) {
  const char *text = archive_error_string(a);
  return make_error(text ? std::string(text) : std::string(fallback));
}

// A failure of the disk writer: the system's error text when a system call failed (ENOSPC, EDQUOT,
// EIO), the writer's own description otherwise.
Error write_failure(archive *writer, std::string_view fallback) {
  const int error = archive_errno(writer);
  if (error > 0)
    return io_error(error);
  return archive_failure(writer, fallback);
}

// The entry path without its first component, or nothing when it is absolute, has "..", or has no
// component at all. Empty and "." components are skipped.
std::optional<std::string> inner_path(std::string_view path) {
  if (path.starts_with('/'))
    return std::nullopt;
  std::string rest;
  bool first = true;
  while (!path.empty()) {
    const auto end = path.find('/');
    const std::string_view part = path.substr(0, end);
    path = end == std::string_view::npos ? std::string_view{} : path.substr(end + 1);
    if (part.empty() || part == ".")
      continue;
    if (part == "..")
      return std::nullopt;
    if (first) {
      first = false;
      continue;
    }
    if (!rest.empty())
      rest += '/';
    rest += part;
  }
  if (first)
    return std::nullopt;
  return rest;
}

Error refused_entry(std::string_view path, std::string_view reason) {
  return make_error("Refusing archive entry \"" + std::string(path) + "\": " + std::string(reason));
}

// Where an entry lands. Only a folder may land on the destination itself (the bundle folder's entry):
// a lone top-level file or link would replace the extraction folder.
Result<std::string> destination_for(const std::filesystem::path &destination, const char *entry_path,
                                    bool is_folder) {
  const std::string_view path = entry_path ? entry_path : "";
  const auto rest = inner_path(path);
  if (!rest)
    return refused_entry(path, "its path is empty, absolute or leaves the extraction folder");
  if (rest->empty() && !is_folder)
    return refused_entry(path, "the archive must hold one bundle folder, not a file at its top");
  return rest->empty() ? destination.string() : (destination / *rest).string();
}

// Device nodes, FIFOs and sockets have no place in a bundle.
bool is_special_file(archive_entry *entry) {
  switch (archive_entry_filetype(entry)) {
  case AE_IFCHR:
  case AE_IFBLK:
  case AE_IFIFO:
  case AE_IFSOCK:
    return true;
  default:
    return false;
  }
}

Result<void> copy_data(archive *reader, archive *writer) {
  const void *block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    const int rc = archive_read_data_block(reader, &block, &size, &offset);
    if (rc == ARCHIVE_EOF)
      return {};
    if (rc != ARCHIVE_OK)
      return archive_failure(reader, "Archive data could not be read");
    // A failed write() is only a warning to libarchive; the file would be left with a hole.
    if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
      return write_failure(writer, "Archive data could not be written");
  }
}

} // namespace

Result<void> extract_bundle_archive(std::span<const std::uint8_t> archive,
                                    const std::filesystem::path &destination, mode_t bundle_folder_mode) {
  std::unique_ptr<struct archive, ReaderFree> reader(archive_read_new());
  std::unique_ptr<struct archive, WriterFree> writer(archive_write_disk_new());
  if (!reader || !writer)
    return make_error("Archive reader could not be created");
  // ARCHIVE_WARN from the gzip filter only means that an external gzip program will be used.
  if (archive_read_support_filter_gzip(reader.get()) < ARCHIVE_WARN ||
      archive_read_support_format_tar(reader.get()) != ARCHIVE_OK) {
    return archive_failure(reader.get(), "Archive reader could not be created");
  }
  if (archive_write_disk_set_options(writer.get(), kWriteFlags) != ARCHIVE_OK)
    return write_failure(writer.get(), "Archive writer could not be created");

  if (archive_read_open_memory(reader.get(), archive.data(), archive.size()) != ARCHIVE_OK) {
    return archive_failure(reader.get(), "Archive could not be opened");
  }

  bool bundle_folder_recorded = false;
  for (;;) {
    archive_entry *entry = nullptr;
    const int rc = archive_read_next_header(reader.get(), &entry);
    if (rc == ARCHIVE_EOF)
      break;
    if (rc != ARCHIVE_OK)
      return archive_failure(reader.get(), "Archive entry could not be read");

    const char *entry_path = archive_entry_pathname(entry);
    if (is_special_file(entry))
      return refused_entry(entry_path ? entry_path : "", "device nodes, FIFOs and sockets are not allowed");
    const char *link = archive_entry_hardlink(entry);
    auto path = destination_for(destination, entry_path, !link && archive_entry_filetype(entry) == AE_IFDIR);
    if (!path)
      return path.error();
    if (*path == destination.string())
      bundle_folder_recorded = true;
    archive_entry_set_pathname(entry, path->c_str());
    if (link) {
      auto target = destination_for(destination, link, false);
      if (!target)
        return target.error();
      archive_entry_set_hardlink(entry, target->c_str());
    }
    // Nothing of an update runs with its file's owner's rights.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & ~static_cast<mode_t>(S_ISUID | S_ISGID));

    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
      return write_failure(writer.get(), "Archive entry could not be written");
    if (archive_entry_size(entry) > 0) {
      if (auto copied = copy_data(reader.get(), writer.get()); !copied)
        return copied;
    }
    // Sets the file's size, mode and time; a failure here is a file that is not as recorded.
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
      return write_failure(writer.get(), "Archive entry could not be finished");
  }
  if (archive_write_close(writer.get()) != ARCHIVE_OK)
    return write_failure(writer.get(), "Extracted folders could not be finished");
  if (!bundle_folder_recorded && ::chmod(destination.c_str(), bundle_folder_mode & 0777) != 0)
    return io_error(errno);
  return {};
}

} // namespace shell::updater
