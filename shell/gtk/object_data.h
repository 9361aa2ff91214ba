#pragma once
// C++ objects that a GObject owns: attached under a key, deleted when the GObject goes or the key
// gets another value.

#include <memory>

#include <glib-object.h>

namespace shell::gtk {

template <class T> T &attach_object_data(gpointer object, const char *key, std::unique_ptr<T> value) {
  T *owned = value.release();
  g_object_set_data_full(G_OBJECT(object), key, owned, [](gpointer p) { delete static_cast<T *>(p); });
  return *owned;
}

// The object attached under key, or null.
template <class T> T *object_data(gpointer object, const char *key) {
  return static_cast<T *>(g_object_get_data(G_OBJECT(object), key));
}

} // namespace shell::gtk
