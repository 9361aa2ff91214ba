#include "display_backend.h"

#include <gdk/gdk.h>

namespace shell::gtk {

void prefer_x11_backend() {
  // "*" lets every other backend follow when no X server answers; GDK_BACKEND, when set, orders
  // the allowed ones itself.
  if (!g_getenv("GDK_BACKEND"))
    gdk_set_allowed_backends("x11,*");
}

} // namespace shell::gtk
