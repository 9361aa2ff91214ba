/*
 * Keeps one geometry record per window key, read from a state file by load, updated while followed
 * windows move and resize, and written back by save at exit. load replaces the whole table, so
 * records that on_window_created added before it are dropped. on_window_created restores a window
 * and makes sure it has a record. on_moved and on_resized write only into records that already
 * exist, and on_close_requested and save copy the window's current state into its record.
 * table_mutex_ guards the table, and restore_lock_ is held for the whole of a restore, so the move
 * and resize events that restoring raises fail their try-lock and are not recorded.
 */
#include "shell/window_state/window_state_component.h"

#include <system_error>
#include <utility>

#include "shell/components/window_state/window_restore.h"
#include "shell/components/window_state/window_snapshot.h"
#include "shell/log.h"
#include "shell/window_state/state_file.h"

namespace shell::window_state {
namespace {

// A failing query counts as false.
bool answered_true(Result<bool> answer) {
  return answer && *answer;
}

} // namespace

WindowStateComponent::WindowStateComponent(WindowStateSettings settings) : settings_(std::move(settings)) {}

// The deny list wins over the filter; with no filter set, every label that is not denied is
// followed.
bool WindowStateComponent::is_followed(const std::string &label) const {
  if (settings_.denied_labels.contains(label))
    return false;
  return !settings_.window_filter || settings_.window_filter(label);
}

// Without a label_mapping the label is its own key; two labels that map to the same key share one
// record.
std::string WindowStateComponent::key_for(const std::string &label) const {
  return settings_.label_mapping ? settings_.label_mapping(label) : label;
}

void WindowStateComponent::load(const std::optional<std::filesystem::path> &config_folder) {
  StateTable loaded;
  // With no folder, or when reading the file fails, the table becomes empty rather than keeping
  // its old records.
  if (config_folder) {
    if (auto read = read_state_file(*config_folder / settings_.file_name))
      loaded = std::move(*read);
  }
  // The file is read before the lock is taken, so the disk read does not hold up event handlers.
  std::lock_guard guard(table_mutex_);
  table_ = std::move(loaded);
}

void WindowStateComponent::on_window_created(WindowGeometry &window) {
  const std::string label = window.label();
  if (!is_followed(label))
    return;
  // A skipped label is still tracked, only not restored. A failed restore is ignored and leaves
  // the window where it opened.
  if (!settings_.skipped_labels.contains(label))
    (void)restore(window, settings_.flags);
  std::lock_guard guard(table_mutex_);
  // try_emplace adds an empty record only when the key is missing, so a loaded record survives and
  // later events have somewhere to write.
  table_.try_emplace(key_for(label));
}

Result<void> WindowStateComponent::restore(WindowGeometry &window, StateFlags flags) {
  // restore_lock_ is always taken before table_mutex_, the same order the move and resize handlers
  // use.
  std::lock_guard restoring(restore_lock_);
  std::lock_guard guard(table_mutex_);
  return restore_window(window, key_for(window.label()), table_, flags);
}

void WindowStateComponent::on_moved(WindowGeometry &window, PhysicalPosition position) {
  if (!settings_.flags.has(StateFlag::position))
    return;
  const std::string label = window.label();
  if (!is_followed(label))
    return;
  // While a restore holds the lock, this move comes from the restore itself and is not stored.
  std::unique_lock restoring(restore_lock_, std::try_to_lock);
  if (!restoring.owns_lock())
    return;
  if (answered_true(window.is_minimized()))
    return;

  std::lock_guard guard(table_mutex_);
  auto found = table_.find(key_for(label));
  if (found == table_.end())
    return;
  auto &record = found->second;
  // The client area moves within the frame when the window manager changes the frame (maximizing
  // under some managers); the frame staying where it is, the place it left is still the last one.
  if (record.x == position.x && record.y == position.y)
    return;
  // prev_x and prev_y keep the place before the latest move: a record at (100, 50) moving to (300,
  // 80) ends with prev (100, 50) and current (300, 80).
  record.prev_x = record.x;
  record.prev_y = record.y;
  record.x = position.x;
  record.y = position.y;
}

void WindowStateComponent::on_resized(WindowGeometry &window, PhysicalSize size) {
  if (!settings_.flags.has(StateFlag::size))
    return;
  const std::string label = window.label();
  if (!is_followed(label))
    return;
  std::unique_lock restoring(restore_lock_, std::try_to_lock);
  if (!restoring.owns_lock())
    return;
  // A window counts as maximized only if it is also decorated and resizable; any failing query
  // counts as false, so the size is then recorded.
  const bool maximized = answered_true(window.is_decorated()) && answered_true(window.is_resizable()) &&
                         answered_true(window.is_maximized());
  // The size is not stored while maximized or minimized, so the record keeps the normal size.
  if (maximized || answered_true(window.is_minimized()))
    return;

  std::lock_guard guard(table_mutex_);
  auto found = table_.find(key_for(label));
  if (found == table_.end())
    return;
  found->second.width = size.width;
  found->second.height = size.height;
}

void WindowStateComponent::on_close_requested(WindowGeometry &window) {
  const std::string label = window.label();
  if (!is_followed(label))
    return;
  std::lock_guard guard(table_mutex_);
  auto found = table_.find(key_for(label));
  if (found == table_.end())
    return;
  (void)snapshot_window(window, found->second, settings_.flags);
}

void WindowStateComponent::on_exit(OpenWindows open_windows,
                                   const std::optional<std::filesystem::path> &config_folder) {
  // Nobody waits for the answer at exit: a failure (a full disk, no descriptor left) is logged.
  if (auto saved = save(open_windows, config_folder, settings_.flags); !saved)
    log::target("shell")->warn("window state not written: {}", saved.error().text);
}

Result<void> WindowStateComponent::save(OpenWindows open_windows,
                                        const std::optional<std::filesystem::path> &config_folder,
                                        StateFlags flags) {
  // Without a folder nothing is snapshotted or written.
  if (!config_folder)
    return make_error("no configuration folder");
  std::lock_guard guard(table_mutex_);
  for (WindowGeometry *window : open_windows) {
    const std::string label = window->label();
    if (!is_followed(label))
      continue;
    auto found = table_.find(key_for(label));
    if (found == table_.end())
      continue;
    // The first failing snapshot stops the save before anything is written, though records
    // snapshotted earlier in the loop keep their new values.
    if (auto taken = snapshot_window(*window, found->second, flags); !taken)
      return taken;
  }
  std::error_code error;
  // create_directories reports no error when the folder already exists.
  std::filesystem::create_directories(*config_folder, error);
  if (error)
    return make_error("cannot create " + config_folder->string() + ": " + error.message());
  // The write runs under table_mutex_, so no handler can change the table while it is serialised.
  return write_state_file(*config_folder / settings_.file_name, table_);
}

// Returns a copy taken under the lock.
StateTable WindowStateComponent::table() const {
  std::lock_guard guard(table_mutex_);
  return table_;
}

} // namespace shell::window_state
