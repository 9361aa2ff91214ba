#pragma once
// Command permissions: permission definitions, the resolved table of allowed and refused commands,
// glob patterns over window and web-view labels, and the authority that answers look-ups.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.h"

namespace shell::acl {

// A compiled glob pattern: "*" any run of characters, "?" one character, "[abc]", "[a-z]" and
// "[!...]" one character of (or not of) a class. Everything else matches itself.
class Glob {
public:
  Glob() = default; // matches only the empty text
  static Result<Glob> parse(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string &pattern() const { return pattern_; }
  bool operator==(const Glob &other) const { return pattern_ == other.pattern_; }

private:
  struct Token {
    enum class Kind : std::uint8_t { literal, any, star, set };
    Kind kind = Kind::literal;
    char ch = 0;          // literal
    bool negated = false; // set: match characters outside the ranges
    std::string ranges;   // set: pairs of inclusive bounds
  };
  static bool token_matches(const Token &token, char c);

  std::string pattern_;
  std::vector<Token> tokens_;
};

// Allowed and refused scope values of a permission or of a scope record.
struct ScopeValues {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
  bool operator==(const ScopeValues &) const = default;
};

// ---- Definitions: what a capability can name --------------------------------------------------

struct Permission {
  std::string identifier;                  // "allow-open-url"
  std::vector<std::string> allow_commands; // command names without group ("open_url")
  std::vector<std::string> deny_commands;
  ScopeValues scope;
};

// A named list of permissions. A member is an identifier of the same definition ("allow-log") or
// "<definition key>:<identifier>" of another one ("core:path:default").
struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;
};

struct Definition {
  std::optional<PermissionSet> default_set;
  std::vector<Permission> permissions;
};

// By definition key ("core", "core:window", "opener").
using Definitions = std::map<std::string, Definition, std::less<>>;

// ---- The resolved table ---------------------------------------------------------------------------

enum class OriginKind : std::uint8_t { local, remote };

struct Grant {
  OriginKind origin = OriginKind::local;
  Glob remote_address;        // remote grants: pattern over the page address
  std::vector<Glob> windows;  // patterns over the sending window's label
  std::vector<Glob> webviews; // patterns over the sending web view's label
  std::optional<std::uint64_t> scope;
};

// Command key ("plugin:window|title", "panel_adresi") to its grants, in byte order of the key.
using CommandGrants = std::map<std::string, std::vector<Grant>, std::less<>>;

struct Table {
  CommandGrants allowed;
  CommandGrants refused; // consulted before `allowed`
  std::map<std::uint64_t, ScopeValues> scopes;
  std::map<std::string, ScopeValues, std::less<>> global_scopes; // by definition key
  bool own_command_permissions = false; // whether the application's own commands are in the table
};

// The page a request came from.
struct Page {
  bool local = false;
  std::string_view address;
};

// The grants that fit one request (never empty), or nothing when the request has no access.
using Grants = std::optional<std::vector<const Grant *>>;

// What the gate reads in one hold of the lock.
struct Access {
  Grants grants;
  bool own_command_permissions = false;
};

// Holder of the permissions, made once and never changed; every read takes its lock. Grant
// pointers stay valid for the authority's life.
class Authority {
public:
  Authority(Definitions definitions, Table table);
  Authority(const Authority &) = delete;
  Authority &operator=(const Authority &) = delete;

  Grants lookup(std::string_view command, std::string_view window, std::string_view webview,
                const Page &page) const;
  bool own_command_permissions() const;
  // Look-up and flag under one hold of the lock.
  Access check(std::string_view command, std::string_view window, std::string_view webview,
               const Page &page) const;

private:
  Grants lookup_locked(std::string_view command, std::string_view window, std::string_view webview,
                       const Page &page) const;

  mutable std::mutex mutex_;
  Definitions definitions_;
  Table table_;
};

} // namespace shell::acl
