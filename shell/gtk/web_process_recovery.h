#pragma once
// Brings a window's page back when its web process ends unasked (a crash, the memory limit).

#include <string>

#include <webkit2/webkit2.h>

namespace shell::gtk {

class WebWindow;

// Watches the web process of the window's view. When it ends unasked, the reason is logged and the
// window's page comes back: through the window's handler for it, or by loading `start_url` again.
// A second end within a short time of the last one is only logged, so that a page that crashes its
// process at once cannot make a reload loop; the user's own reload still works.
void recover_web_process(WebWindow &window, std::string start_url);

} // namespace shell::gtk
