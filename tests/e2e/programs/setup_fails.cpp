// A shell application whose setup step opens a window and then fails with the text given as the
// first argument. The shell is expected to print "Failed to setup app: <text>" and end with
// status 101, without running the exit hooks (the window-state component writes nothing).
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "shell/builder.h"
#include "shell/components.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <error text>\n", argv[0]);
    return 2;
  }
  const std::string text = argv[1];

  shell::Context context;
  context.config.product_name = "Setup Fails";
  context.config.version = "1.0.0";
  context.config.identifier = "test.kovrem.setup-fails";
  context.package.name = "setup-fails";
  context.package.version = shell::SemVer(1, 0, 0);

  shell::Builder builder;
  builder.component(shell::make_window_state_component({}));
  builder.setup([text](shell::App &app) -> shell::Result<void> {
    shell::WindowOptions options;
    options.label = "main";
    options.url = "about:blank";
    options.title = "Setup Fails";
    if (auto window = app.create_window(std::move(options)); !window)
      return window.error();
    return shell::make_error(text);
  });

  auto application = std::move(builder).build(std::move(context));
  if (!application) {
    std::fprintf(stderr, "build failed: %s\n", application.error().debug_text().c_str());
    return 3;
  }
  (*application)->run([](shell::App &, shell::RunEvent) {});
}
