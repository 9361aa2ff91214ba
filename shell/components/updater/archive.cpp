#include "shell/updater/archive.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <archive.h>
#include <archive_entry.h>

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

// The entry path without its first component, or nothing when it is absolute or has "..".
// Empty and "." components are skipped.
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
  return rest;
}

Result<std::string> destination_for(const std::filesystem::path &destination, const char *entry_path) {
  const std::string_view path = entry_path ? entry_path : "";
  const auto rest = inner_path(path);
  if (!rest) {
    return make_error("Refusing archive entry \"" + std::string(path) +
                      "\": its path is absolute or leaves the extraction folder");
  }
  return rest->empty() ? destination.string() : (destination / *rest).string();
}

Result<void> copy_data(archive *reader, archive *writer) {
  const void *block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    const int rc = archive_read_data_block(reader, &block, &size, &offset);
    if (rc == ARCHIVE_EOF)
      return {};
    if (rc < ARCHIVE_WARN)
      return archive_failure(reader, "Archive data could not be read");
    if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
      return archive_failure(writer, "Archive data could not be written");
    }
  }
}

} // namespace

Result<void> extract_bundle_archive(std::span<const std::uint8_t> archive,
                                    const std::filesystem::path &destination) {
  std::unique_ptr<struct archive, ReaderFree> reader(archive_read_new());
  std::unique_ptr<struct archive, WriterFree> writer(archive_write_disk_new());
  if (!reader || !writer)
    return make_error("Archive reader could not be created");
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_write_disk_set_options(writer.get(), kWriteFlags);

  if (archive_read_open_memory(reader.get(), archive.data(), archive.size()) != ARCHIVE_OK) {
    return archive_failure(reader.get(), "Archive could not be opened");
  }

  for (;;) {
    archive_entry *entry = nullptr;
    const int rc = archive_read_next_header(reader.get(), &entry);
    if (rc == ARCHIVE_EOF)
      break;
    if (rc < ARCHIVE_WARN)
      return archive_failure(reader.get(), "Archive entry could not be read");

    auto path = destination_for(destination, archive_entry_pathname(entry));
    if (!path)
      return path.error();
    archive_entry_set_pathname(entry, path->c_str());
    if (const char *link = archive_entry_hardlink(entry)) {
      auto target = destination_for(destination, link);
      if (!target)
        return target.error();
      archive_entry_set_hardlink(entry, target->c_str());
    }

    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
      return archive_failure(writer.get(), "Archive entry could not be written");
    }
    if (archive_entry_size(entry) > 0) {
      if (auto copied = copy_data(reader.get(), writer.get()); !copied)
        return copied;
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
      return archive_failure(writer.get(), "Archive entry could not be finished");
    }
  }
  if (archive_write_close(writer.get()) < ARCHIVE_WARN) {
    return archive_failure(writer.get(), "Extracted folders could not be finished");
  }
  return {};
}

} // namespace shell::updater
