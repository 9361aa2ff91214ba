/*
 * Checks the generated permission table and definitions against the capability file and against
 * fixed counts. expand and resolve rebuild a table from the capability's permission references
 * over YETKI_TANIMLARI, with one shared grant per command. expect_same_grants compares that table
 * key by key with YETKI_TABLOSU. Other tests pin the definition keys, the allow and deny pair for
 * each command and the default sets. The last test checks that the authority built from the table
 * grants only local pages in window main.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/lib/yetki_tablosu.h"
#include "src/lib/yetki_tanimlari.h"

using namespace shell::acl;

namespace {

// Linear search by identifier; returns nullptr when none matches.
const Permission *find_permission(const Definition &d, std::string_view id) {
  for (const Permission &p : d.permissions)
    if (p.identifier == id)
      return &p;
  return nullptr;
}

// Resolves a permission reference ("core:default", "core:path:default", "allow-log" inside
// `home`) to the permissions it stands for.
void expand(const Definitions &defs, std::string_view home, std::string_view ref,
            std::vector<std::pair<std::string, const Permission *>> &out) {
  // A reference with a colon splits at the last one, so "core:path:default" gives key "core:path"
  // and id "default". Without a colon the id is looked up in home. "default" recurses into each
  // default-set member with that key as home, so "allow-log" inside log's set resolves within
  // "log".
  std::string key(home);
  std::string id(ref);
  if (const auto colon = ref.rfind(':'); colon != std::string_view::npos) {
    key = std::string(ref.substr(0, colon));
    id = std::string(ref.substr(colon + 1));
  }
  const auto def = defs.find(key);
  // ASSERT in a void function returns from this call only, leaving whatever was already added to
  // out.
  ASSERT_NE(def, defs.end()) << ref;
  if (id == "default") {
    ASSERT_TRUE(def->second.default_set) << key;
    for (const std::string &member : def->second.default_set->permissions)
      expand(defs, key, member, out);
    return;
  }
  const Permission *p = find_permission(def->second, id);
  ASSERT_NE(p, nullptr) << key << ":" << id;
  out.emplace_back(key, p);
}

// Strips "core:", so "core:window" gives the group in "plugin:window|title"; other keys stay
// whole, as in "plugin:opener|open_url".
std::string group_of(const std::string &key) {
  return key.starts_with("core:") ? key.substr(5) : key;
}

// The table that a capability yields over the definitions.
Table resolve(const nlohmann::json &capability, const Definitions &defs) {
  // Every permission shares one grant built from the capability's windows and webviews. A command
  // reached through two permissions gets the grant twice, which the size check in
  // expect_same_grants would expose.
  std::vector<std::pair<std::string, const Permission *>> permissions;
  for (const auto &ref : capability.at("permissions"))
    expand(defs, "", ref.get<std::string>(), permissions);
  // resolve builds only local grants, so it holds only for a local capability with no remote
  // addresses.
  EXPECT_TRUE(capability.at("local").get<bool>());
  EXPECT_TRUE(capability.at("remote").empty());
  Grant grant;
  for (const auto &w : capability.at("windows"))
    grant.windows.push_back(*Glob::parse(w.get<std::string>()));
  for (const auto &w : capability.at("webviews"))
    grant.webviews.push_back(*Glob::parse(w.get<std::string>()));
  Table table;
  for (const auto &[key, p] : permissions) {
    for (const std::string &c : p->allow_commands)
      table.allowed["plugin:" + group_of(key) + "|" + c].push_back(grant);
    for (const std::string &c : p->deny_commands)
      table.refused["plugin:" + group_of(key) + "|" + c].push_back(grant);
  }
  return table;
}

std::string kebab(std::string text) {
  for (char &c : text)
    if (c == '_')
      c = '-';
  return text;
}

// Both maps are walked in step, so keys must agree in order. Each grant list must agree in length
// and then element by element on origin, windows, webviews and scope.
void expect_same_grants(const CommandGrants &a, const CommandGrants &b) {
  ASSERT_EQ(a.size(), b.size());
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    ASSERT_EQ(i->first, j->first);
    ASSERT_EQ(i->second.size(), j->second.size()) << i->first;
    for (std::size_t k = 0; k < i->second.size(); ++k) {
      const Grant &x = i->second[k], &y = j->second[k];
      EXPECT_EQ(x.origin, y.origin) << i->first;
      EXPECT_EQ(x.windows, y.windows) << i->first;
      EXPECT_EQ(x.webviews, y.webviews) << i->first;
      EXPECT_EQ(x.scope, y.scope) << i->first;
    }
  }
}

} // namespace

TEST(YetkiTablosu, HoldsTheNinetyTwoKeysInByteOrderWithOneLocalMainGrantEach) {
  auto table = kovrem::YETKI_TABLOSU();
  ASSERT_TRUE(table);
  // The per-group counts below add up to this: 8+4+5+22+8+1+12+4+28 = 92.
  ASSERT_EQ(table->allowed.size(), 92u);
  EXPECT_EQ(table->allowed.begin()->first, "plugin:app|bundle_type");
  EXPECT_EQ(table->allowed.rbegin()->first, "plugin:window|title");
  std::map<std::string, int> per_group;
  for (const auto &[key, grants] : table->allowed) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    // The group is the text between "plugin:" (seven characters) and the first '|'.
    ++per_group[key.substr(7, key.find('|') - 7)];
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].origin, OriginKind::local);
    ASSERT_EQ(grants[0].windows.size(), 1u);
    EXPECT_EQ(grants[0].windows[0].pattern(), "main");
    EXPECT_TRUE(grants[0].webviews.empty());
    EXPECT_FALSE(grants[0].scope);
  }
  // app, webview and window hold fewer keys than their definitions have commands (8 of 15, 4 of
  // 18, 28 of 78).
  const std::map<std::string, int> expected = {{"app", 8},   {"event", 4},   {"image", 5},
                                               {"menu", 22}, {"path", 8},    {"resources", 1},
                                               {"tray", 12}, {"webview", 4}, {"window", 28}};
  EXPECT_EQ(per_group, expected);
  // panel_adresi is absent because own commands have no entry here, and own_command_permissions
  // stays false.
  for (const char *absent : {"plugin:webview|set_webview_zoom", "plugin:webview|print", "panel_adresi"})
    EXPECT_FALSE(table->allowed.contains(absent)) << absent;
  EXPECT_TRUE(table->refused.empty());
  EXPECT_TRUE(table->scopes.empty());
  EXPECT_TRUE(table->global_scopes.empty());
  EXPECT_FALSE(table->own_command_permissions);
}

TEST(YetkiTablosu, IsWhatTheCapabilityResolvesToOverTheDefinitions) {
  // Reads the capability file from the source tree at run time, so a change to it without
  // regenerating the table fails this test.
  std::ifstream file(std::string(KOVREM_SOURCE_DIR) + "/config/capabilities/ana.json");
  ASSERT_TRUE(file);
  const nlohmann::json capability = nlohmann::json::parse(file);
  const Table resolved = resolve(capability, kovrem::YETKI_TANIMLARI());
  auto table = kovrem::YETKI_TABLOSU();
  ASSERT_TRUE(table);
  expect_same_grants(resolved.allowed, table->allowed);
  expect_same_grants(resolved.refused, table->refused);
}

TEST(YetkiTanimlari, CoreGroupsHaveAPairPerCommandAndTheirDefaultSets) {
  const Definitions defs = kovrem::YETKI_TANIMLARI();
  std::vector<std::string> keys;
  for (const auto &[key, d] : defs)
    keys.push_back(key);
  // The expected keys are in byte order, with "core" before its groups and the other components
  // after them.
  EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu",
                                            "core:path", "core:resources", "core:tray", "core:webview",
                                            "core:window", "log", "opener", "updater", "window-state"}));

  const std::map<std::string, std::size_t> sizes = {
      {"core:app", 15},      {"core:event", 4}, {"core:image", 5},    {"core:menu", 22},  {"core:path", 8},
      {"core:resources", 1}, {"core:tray", 12}, {"core:webview", 18}, {"core:window", 78}};
  for (const auto &[key, size] : sizes) {
    const Definition &d = defs.at(key);
    // Each core group holds an allow- and a deny- permission per command, so twice its command
    // count; core:window has 156.
    ASSERT_EQ(d.permissions.size(), 2 * size) << key;
    std::set<std::string> commands;
    for (const Permission &p : d.permissions) {
      EXPECT_TRUE(p.scope.allow.empty() && p.scope.deny.empty()) << p.identifier;
      if (p.identifier.starts_with("allow-")) {
        ASSERT_EQ(p.allow_commands.size(), 1u) << p.identifier;
        EXPECT_TRUE(p.deny_commands.empty());
        // kebab turns underscores into hyphens, so set_webview_zoom gives allow-set-webview-zoom
        // and deny-set-webview-zoom.
        EXPECT_EQ(p.identifier, "allow-" + kebab(p.allow_commands[0]));
        commands.insert(p.allow_commands[0]);
        const Permission *deny = find_permission(d, "deny-" + kebab(p.allow_commands[0]));
        ASSERT_NE(deny, nullptr) << p.identifier;
        EXPECT_EQ(deny->deny_commands, p.allow_commands);
        EXPECT_TRUE(deny->allow_commands.empty());
      }
    }
    EXPECT_EQ(commands.size(), size) << key;
    ASSERT_TRUE(d.default_set);
    EXPECT_EQ(d.default_set->identifier, "default");
    EXPECT_EQ(d.default_set->description, "");
  }
  // The default set lists four permissions, while allow-set-webview-zoom and allow-print exist
  // outside it; this is why those two commands are missing from the table.
  const auto &webview_default = defs.at("core:webview").default_set->permissions;
  EXPECT_EQ(webview_default,
            (std::vector<std::string>{"allow-get-all-webviews", "allow-internal-toggle-devtools",
                                      "allow-webview-position", "allow-webview-size"}));
  EXPECT_NE(find_permission(defs.at("core:webview"), "allow-set-webview-zoom"), nullptr);
  EXPECT_NE(find_permission(defs.at("core:webview"), "allow-print"), nullptr);

  // core has no permissions of its own; its default set only names the default sets of the nine
  // core groups.
  const Definition &core = defs.at("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_EQ(core.default_set->permissions,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
}

TEST(YetkiTanimlari, ComponentDefinitions) {
  const Definitions defs = kovrem::YETKI_TANIMLARI();
  struct Expected {
    std::string key;
    std::vector<std::string> commands;
    std::vector<std::string> defaults;
  };
  const std::vector<Expected> expected = {
      {"opener",
       {"open_path", "open_url", "reveal_item_in_dir"},
       {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
      {"updater",
       {"check", "download", "download_and_install", "install"},
       {"allow-check", "allow-download", "allow-install", "allow-download-and-install"}},
      {"window-state",
       {"filename", "restore_state", "save_window_state"},
       {"allow-filename", "allow-restore-state", "allow-save-window-state"}},
      {"log", {"log"}, {"allow-log"}},
  };
  for (const Expected &e : expected) {
    const Definition &d = defs.at(e.key);
    std::vector<std::string> ids;
    for (const std::string &c : e.commands) {
      ids.push_back("allow-" + kebab(c));
      ids.push_back("deny-" + kebab(c));
    }
    // opener's list ends with allow-default-urls after its command pairs.
    if (e.key == "opener")
      ids.push_back("allow-default-urls");
    std::vector<std::string> actual;
    for (const Permission &p : d.permissions)
      actual.push_back(p.identifier);
    EXPECT_EQ(actual, ids) << e.key;
    ASSERT_TRUE(d.default_set);
    EXPECT_EQ(d.default_set->permissions, e.defaults) << e.key;
  }

  const Permission *urls = find_permission(defs.at("opener"), "allow-default-urls");
  ASSERT_NE(urls, nullptr);
  // allow-default-urls names no commands and carries only a URL scope: four allow patterns and no
  // denies.
  EXPECT_TRUE(urls->allow_commands.empty() && urls->deny_commands.empty());
  EXPECT_EQ(urls->scope.allow,
            (std::vector<nlohmann::json>{
                {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}}));
  EXPECT_TRUE(urls->scope.deny.empty());
}

TEST(YetkiTablosu, AuthorityGrantsLocalMainPagesOnly) {
  auto authority = kovrem::yetki_otoritesi();
  ASSERT_TRUE(authority);
  const Page local{true, "kovrem://localhost"};
  EXPECT_TRUE((*authority)->lookup("plugin:window|title", "main", "main", local));
  EXPECT_FALSE(
      (*authority)->lookup("plugin:window|title", "main", "main", Page{false, "https://panel.kovrem.test"}));
  // Window "second" fails even though the web-view label is main, because the table's grants list
  // windows only and no web-view patterns.
  EXPECT_FALSE((*authority)->lookup("plugin:window|title", "second", "main", local));
  EXPECT_FALSE((*authority)->own_command_permissions());
}
