#pragma once
// A stand-in for the running application: the App operations that the menu actions use, a window
// that records what is asked of it, and the opener's calls.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/window.h"

namespace shell {
struct NativeWebViewObjects;
}

namespace shell::detail {

class AppCore {
public:
  std::map<std::string, std::shared_ptr<Window>, std::less<>> windows;
  std::vector<std::string> opened;
  Runtime runtime{1, 1};

  std::mutex lock;
  std::condition_variable changed;
  int update_checks = 0;
};

} // namespace shell::detail

namespace kovrem::test {

// No `override` here: the fake builds against the Window interface as it grows.
class SahtePencere : public shell::Window {
public:
  std::string adres;
  bool tam_ekran = false;
  bool tam_ekran_bozuk = false;
  std::vector<std::string> gidilen;

  std::string label() const { return "main"; }
  std::string title() const { return "Kovrem"; }
  shell::App app() const { return shell::App(nullptr); }
  void eval(const std::string &) {}
  shell::Result<void> navigate(const std::string &url) {
    gidilen.push_back(url);
    return {};
  }
  std::string url() const { return adres; }
  shell::Result<void> print() { return {}; }
  shell::Result<void> set_fullscreen(bool on) {
    if (tam_ekran_bozuk)
      return shell::make_error("the window is gone");
    tam_ekran = on;
    return {};
  }
  bool is_fullscreen() const { return tam_ekran; }
  shell::Result<void> close() { return {}; }
  void set_zoom(double) {}
  double zoom() const { return 1.0; }
  shell::WindowGeometry &geometry();
  shell::Result<void> with_native_objects(std::function<void(shell::NativeWebViewObjects &)>) {
    return shell::make_error("no web view");
  }
};

} // namespace kovrem::test
