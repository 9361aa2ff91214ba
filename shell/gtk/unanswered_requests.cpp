/*
 * Keeps weak references to requests left unanswered. Each add forgets those already gone, appends
 * the new one, then finishes the oldest still alive with a load error until at most the limit
 * remain.
 */
#include "unanswered_requests.h"

#include <algorithm>

namespace shell::gtk {

void UnansweredRequests::WeakRefClear::operator()(GWeakRef *ref) const {
  g_weak_ref_clear(ref);
  delete ref;
}

void UnansweredRequests::add(WebKitURISchemeRequest *request) {
  std::erase_if(open_, [](const WeakRef &ref) {
    // g_weak_ref_get returns a new reference, so a live request is released at once; only dead
    // entries are erased.
    GObject *alive = static_cast<GObject *>(g_weak_ref_get(ref.get()));
    if (alive)
      g_object_unref(alive);
    return !alive;
  });
  WeakRef ref(new GWeakRef);
  g_weak_ref_init(ref.get(), request);
  open_.push_back(std::move(ref));
  while (open_.size() > limit_) {
    WeakRef oldest = std::move(open_.front());
    open_.pop_front();
    auto *alive = static_cast<WebKitURISchemeRequest *>(g_weak_ref_get(oldest.get()));
    if (!alive)
      continue;
    // Nothing in the answer tells why the request was not taken.
    GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "Load failed");
    webkit_uri_scheme_request_finish_error(alive, error);
    g_error_free(error);
    g_object_unref(alive);
  }
}

} // namespace shell::gtk
