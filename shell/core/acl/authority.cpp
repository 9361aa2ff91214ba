// The permission authority: look-ups in the resolved table under a lock.

#include "shell/acl.h"

#include <algorithm>

namespace shell::acl {

namespace {

// An empty pattern list matches nothing.
bool any_matches(const std::vector<Glob> &patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const Glob &g) { return g.matches(label); });
}

// A local grant fits only a local page, and a remote grant fits only a non-local page whose
// address matches remote_address. In either case the webview label or the window label must also
// match one of the grant's patterns.
bool fits(const Grant &grant, std::string_view window, std::string_view webview, const Page &page) {
  const bool origin_fits = grant.origin == OriginKind::local
                               ? page.local
                               : !page.local && grant.remote_address.matches(page.address);
  return origin_fits && (any_matches(grant.webviews, webview) || any_matches(grant.windows, window));
}

} // namespace

Authority::Authority(Definitions definitions, Table table)
    : definitions_(std::move(definitions)), table_(std::move(table)) {}

// The caller must hold mutex_. A refused entry wins over any allowed one. The result holds
// pointers into table_, and it is nullopt rather than an empty list when no grant fits.
Grants Authority::lookup_locked(std::string_view command, std::string_view window, std::string_view webview,
                                const Page &page) const {
  if (table_.refused.find(command) != table_.refused.end())
    return std::nullopt;
  const auto allowed = table_.allowed.find(command);
  if (allowed == table_.allowed.end())
    return std::nullopt;
  std::vector<const Grant *> kept;
  for (const Grant &grant : allowed->second)
    if (fits(grant, window, webview, page))
      kept.push_back(&grant);
  if (kept.empty())
    return std::nullopt;
  return kept;
}

Grants Authority::lookup(std::string_view command, std::string_view window, std::string_view webview,
                         const Page &page) const {
  std::lock_guard lock(mutex_);
  return lookup_locked(command, window, webview, page);
}

bool Authority::own_command_permissions() const {
  std::lock_guard lock(mutex_);
  return table_.own_command_permissions;
}

Access Authority::check(std::string_view command, std::string_view window, std::string_view webview,
                        const Page &page) const {
  std::lock_guard lock(mutex_);
  // The grants and the flag are read under one lock, so both come from the same table.
  return Access{lookup_locked(command, window, webview, page), table_.own_command_permissions};
}

} // namespace shell::acl
