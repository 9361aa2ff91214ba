/*
 * Checks that acl::Authority picks grants by command name, window or web-view label, and page
 * origin. Each test builds a Table from local_grant and remote_grant and hands it to an Authority.
 * The tests expect lookup to yield the list of matching grant pointers, or nothing. They expect
 * check to return the same grants plus the table's own_command_permissions flag.
 */
#include <gtest/gtest.h>

#include "shell/acl.h"

using namespace shell::acl;

namespace {

// Dereferences parse's result without checking it, so every pattern passed here must be well
// formed.
Glob glob(const char *pattern) {
  return *Glob::parse(pattern);
}

Grant local_grant(std::vector<Glob> windows, std::vector<Glob> webviews = {}) {
  Grant g;
  g.windows = std::move(windows);
  g.webviews = std::move(webviews);
  return g;
}

Grant remote_grant(const char *address, std::vector<Glob> windows) {
  Grant g;
  g.origin = OriginKind::remote;
  g.remote_address = glob(address);
  g.windows = std::move(windows);
  return g;
}

// Pages are {is local, address}. kLocal passes the local-origin check, kPanel matches the remote
// grant's address pattern, and kOther matches neither.
const Page kLocal{true, "app://localhost"};
const Page kPanel{false, "https://panel.example"};
const Page kOther{false, "https://other.example"};

} // namespace

TEST(Authority, KeepsOnlyGrantsThatFitOriginAndSender) {
  Table table;
  table.allowed["cmd"] = {local_grant({glob("main")}), remote_grant("https://panel.example", {glob("main")}),
                          local_grant({glob("aux")}, {glob("view-*")})};
  const Authority authority({}, std::move(table));

  auto local_main = authority.lookup("cmd", "main", "main", kLocal);
  ASSERT_TRUE(local_main);
  ASSERT_EQ(local_main->size(), 1u);
  EXPECT_EQ((*local_main)[0]->origin, OriginKind::local);

  auto panel = authority.lookup("cmd", "main", "main", kPanel);
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->size(), 1u);
  EXPECT_EQ((*panel)[0]->origin, OriginKind::remote);

  // A web-view pattern alone is enough.
  auto by_webview = authority.lookup("cmd", "elsewhere", "view-1", kLocal);
  ASSERT_TRUE(by_webview);
  EXPECT_EQ(by_webview->size(), 1u);

  // Each false case changes one thing: an unmatched origin, an unlisted window, a label that only
  // starts with the pattern, the case of the command name, and a trailing character on the name.
  // Together they show names and labels are matched whole and exactly.
  EXPECT_FALSE(authority.lookup("cmd", "main", "main", kOther));
  EXPECT_FALSE(authority.lookup("cmd", "second", "second", kLocal));
  EXPECT_FALSE(authority.lookup("cmd", "mainx", "main", kLocal));
  EXPECT_FALSE(authority.lookup("Cmd", "main", "main", kLocal));
  EXPECT_FALSE(authority.lookup("cmd|", "main", "main", kLocal));
}

TEST(Authority, RefusedMapWinsOverAllowed) {
  Table table;
  table.allowed["cmd"] = {local_grant({glob("*")})};
  table.refused["cmd"] = {local_grant({glob("nobody")})};
  table.own_command_permissions = true;
  const Authority authority({}, std::move(table));
  // The refused grant's window pattern "nobody" matches neither label here, yet the result is
  // empty, so a refused entry for the command blocks it whatever labels the sender has.
  EXPECT_FALSE(authority.lookup("cmd", "main", "main", kLocal));
  const Access access = authority.check("cmd", "main", "main", kLocal);
  EXPECT_FALSE(access.grants);
  EXPECT_TRUE(access.own_command_permissions);
  EXPECT_TRUE(authority.own_command_permissions());
}
