#pragma once
// The shell's built-in command groups: app, event, image, menu, path, resources, webview, window,
// and the channel component.

namespace shell::detail {
class AppCore;
}

namespace shell::gtk {

void register_builtin_components(detail::AppCore &core);

} // namespace shell::gtk
