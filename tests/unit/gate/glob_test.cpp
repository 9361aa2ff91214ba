/*
 * Checks Glob::parse and matches. A pattern must match the whole text, with case counted, '*' for
 * any run, '?' for exactly one character, and bracket classes with '!' for negation. parse fails
 * on an unclosed bracket or a reversed range.
 */
#include <gtest/gtest.h>

#include "shell/acl.h"

using shell::acl::Glob;

TEST(Glob, MatchesWholeLabel) {
  struct Case {
    const char *pattern;
    const char *text;
    bool match;
  };
  // "[]]" shows that a ']' right after '[' is a member, and "[a-]" that a trailing '-' is a
  // literal; "a**b" shows adjacent stars match an empty run.
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "Main", false},
      {"main", "mai", false},
      {"main", "", false},
      {"", "", true},
      {"*", "", true},
      {"*", "anything", true},
      {"m*n", "main", true},
      {"m*n", "mainx", false},
      {"ma?n", "main", true},
      {"ma?n", "man", false},
      {"*ab", "aab", true},
      {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxbc", false},
      {"a**b", "ab", true},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]x", "bx", false},
      {"[!a-c]x", "dx", true},
      {"[]]", "]", true},
      {"[a-]", "-", true},
      {"https://*", "https://panel.kovrem.test/x", true},
  };
  for (const Case &c : cases) {
    auto glob = Glob::parse(c.pattern);
    ASSERT_TRUE(glob) << c.pattern;
    EXPECT_EQ(glob->matches(c.text), c.match) << c.pattern << " ~ " << c.text;
  }
}

TEST(Glob, RejectsMalformedPatterns) {
  for (const char *pattern : {"[abc", "[", "[!", "main[", "[z-a]"})
    EXPECT_FALSE(Glob::parse(pattern)) << pattern;
}
