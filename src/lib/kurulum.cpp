#include "lib/kurulum.h"

#include "shell/components.h"

namespace kovrem {

shell::WindowOptions ana_pencere_ayarlari() {
  shell::WindowOptions p;
  p.label = "main";
  p.url = "index.html";
  p.title = "Kovrem";
  p.inner_size = {1400, 900};
  p.min_inner_size = shell::LogicalSize{960, 620};
  p.center = true;
  p.zoom_hotkeys = true;
  return p;
}

shell::Result<void> kurulum(shell::App &uygulama) {
  if (auto guncelleyici = uygulama.register_component(shell::make_updater_component()); !guncelleyici)
    return guncelleyici.error();
  auto pencere = uygulama.create_window(ana_pencere_ayarlari());
  if (!pencere)
    return pencere.error();
  return {};
}

} // namespace kovrem
