#pragma once
// A top-level window with one web view. Every method runs on the main thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/paths.h"
#include "shell/result.h"

namespace shell {

class App;
class Window;
class WindowGeometry;
struct NativeWebViewObjects;

struct PageScript {
  std::string source;
  bool main_frame_only = true; // run in the top frame only, at document start
};

struct DownloadEvent {
  enum class Kind { requested, finished };
  Kind kind = Kind::requested;
  std::string url;
  // requested: the proposed destination; the handler may change it.
  std::filesystem::path destination;
  // requested: whether a name is taken, on disk or by another download not yet ended. A handler
  // that renames the destination takes a name this calls free.
  DownloadNameTaken name_taken = download_name_taken;
  // finished: where the file was written, when known, and whether it succeeded.
  std::optional<std::filesystem::path> path;
  bool success = false;
};

enum class NewWindowResponse { allow, deny };

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct WindowOptions {
  std::string label;
  // An application asset path such as "index.html" (served under the asset scheme), or an
  // absolute address.
  std::string url;
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool center = false;
  bool zoom_hotkeys = false;
  std::vector<PageScript> scripts;

  // True lets the navigation go on; false cancels it. Asked for every frame.
  std::function<bool(const std::string &url)> on_navigation;
  // A page asked for a new window (window.open, target=_blank).
  std::function<NewWindowResponse(const std::string &url)> on_new_window;
  // A download was requested or finished; for requested, true lets it go on.
  std::function<bool(Window &, DownloadEvent &)> on_download;
  // The document title changed. The window's own title never follows the page.
  std::function<void(Window &, const std::string &title)> on_title_changed;
  // The page's web process ended unasked (a crash, its memory limit); the shell has logged why.
  // Unset, the window loads its start address again.
  std::function<void(Window &)> on_web_process_crashed;
};

class Window {
public:
  virtual ~Window() = default;

  virtual std::string label() const = 0;
  virtual std::string title() const = 0;
  // The application the window belongs to.
  virtual App app() const = 0;

  // Runs a script in the main frame; fire and forget.
  virtual void eval(const std::string &script) = 0;
  virtual Result<void> navigate(const std::string &url) = 0;
  // The web view's current address ("" when none).
  virtual std::string url() const = 0;
  // Opens the system print dialog for the page, attached to this window.
  virtual Result<void> print() = 0;
  virtual Result<void> set_fullscreen(bool on) = 0;
  virtual bool is_fullscreen() const = 0;
  virtual Result<void> close() = 0;
  virtual void set_zoom(double level) = 0;
  virtual double zoom() const = 0;

  // Geometry and state in physical pixels, for components that remember windows.
  virtual WindowGeometry &geometry() = 0;

  // Runs fn with the window's native web view objects (shell/web_view.h) on the main thread: at
  // once when called there, else posted to the event loop. Fails when the web view is gone.
  virtual Result<void> with_native_objects(std::function<void(NativeWebViewObjects &)> fn) = 0;
};

} // namespace shell
