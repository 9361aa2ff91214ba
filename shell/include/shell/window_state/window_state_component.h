#pragma once
// Remembers each window's size, position and state from one run to the next: reads the state file
// once, restores windows as they are created, follows their moves and resizes, takes a snapshot at a
// close request and writes the file at exit. Platform-free: windows are reached through
// WindowGeometry; the shell's adapter forwards its hooks here, on the main thread.

#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "shell/command.h"
#include "shell/result.h"
#include "shell/window_geometry.h"
#include "shell/window_state/restore_lock.h"
#include "shell/window_state/state_record.h"
#include "shell/window_state/window_state_settings.h"

namespace shell::window_state {

class WindowStateComponent {
public:
  using OpenWindows = std::span<WindowGeometry *const>;

  explicit WindowStateComponent(WindowStateSettings settings = {});

  // Initialisation: reads the state file from `config_folder`. Any failure (no folder, no file,
  // unreadable or unusable content) leaves the table empty; nothing is reported.
  void load(const std::optional<std::filesystem::path> &config_folder);

  // Window created: restores the window (unless skipped), gives it a record and starts following it.
  void on_window_created(WindowGeometry &window);
  // The window's outer frame moved to `position`.
  void on_moved(WindowGeometry &window, PhysicalPosition position);
  // The window's content area was resized to `size`.
  void on_resized(WindowGeometry &window, PhysicalSize size);
  // The user asked to close the window (it still exists).
  void on_close_requested(WindowGeometry &window);
  // Exit: snapshots of the open windows, then the file is written. Failures are dropped.
  void on_exit(OpenWindows open_windows, const std::optional<std::filesystem::path> &config_folder);

  // Page commands ("filename", "restore_state" {label, flags}, "save_window_state" {flags}).
  // Returns false when `call.command` is not one of them.
  bool command(const CommandCall &call, const Responder &reply, OpenWindows open_windows,
               const std::optional<std::filesystem::path> &config_folder);

  // The logic behind the page commands.
  const std::string &file_name() const { return settings_.file_name; }
  Result<void> restore(WindowGeometry &window, StateFlags flags);
  Result<void> save(OpenWindows open_windows, const std::optional<std::filesystem::path> &config_folder,
                    StateFlags flags);

  // A copy of the state table.
  StateTable table() const;

private:
  bool is_followed(const std::string &label) const;
  std::string key_for(const std::string &label) const;

  WindowStateSettings settings_;
  RestoreLock restore_lock_;
  mutable std::mutex table_mutex_;
  StateTable table_;
};

} // namespace shell::window_state
