#pragma once
// Bridge requests that are left unanswered on purpose, held to a fixed number.

#include <cstddef>
#include <deque>
#include <memory>

#include <webkit2/webkit2.h>

namespace shell::gtk {

// WebKit keeps an unanswered request, headers and body, until its page is left. Past `limit`
// requests the oldest one still open is finished with a plain load failure. Only weak references
// are kept: a request whose page is gone is simply gone here. Main thread.
class UnansweredRequests {
public:
  explicit UnansweredRequests(std::size_t limit) : limit_(limit) {}

  void add(WebKitURISchemeRequest *request);

private:
  struct WeakRefClear {
    void operator()(GWeakRef *ref) const;
  };
  using WeakRef = std::unique_ptr<GWeakRef, WeakRefClear>;

  std::size_t limit_;
  std::deque<WeakRef> open_; // oldest first
};

} // namespace shell::gtk
