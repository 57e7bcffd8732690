// What a robots.txt allows the program: the group for its user agent, the longest rule.
#include "paths/robots_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace zandrel {
namespace {

constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

TEST(RobotsRules, TheGroupOfTheAgentAndTheLongestRule) {
  const struct {
    const char* robots;
    const char* path;
    bool allowed;
  } cases[] = {
      {"", "/a", true},
      {"User-agent: *\nDisallow: /private/\n", "/private/x.html", false},
      {"User-agent: *\nDisallow: /private/\n", "/privately.html", true},
      {"User-agent: *\nDisallow:\n", "/a", true},
      {"User-agent: *\nDisallow: /\nAllow: /t/\n", "/t/a.html", true},
      {"User-agent: *\nDisallow: /\nAllow: /t/\n", "/u/a.html", false},
      // The group naming the agent wins over "*", whatever the order.
      {"User-agent: *\nDisallow: /\n\nUser-agent: msie\nDisallow: /x/\n", "/a", true},
      {"User-agent: other\nUser-agent: MSIE\nDisallow: /x/\n", "/x/a", false},
      {"User-agent: googlebot\nDisallow: /\n", "/a", true},
      // Wildcards and the end anchor.
      {"User-agent: *\nDisallow: /*.php$\n", "/a/b.php", false},
      {"User-agent: *\nDisallow: /*.php$\n", "/a/b.php?x=1", true},
      {"User-agent: *\nDisallow: /cal*?m=\n", "/calendar.php?m=3", false},
      {"User-agent: * # all\r\nDisallow: /p # comment\r\n", "/p/x", false},
      {"Disallow: /\n", "/a", true},  // no group: no rule
  };
  for (const auto& c : cases)
    EXPECT_EQ(RobotsRules::Parse(c.robots, kAgent).Allows(c.path), c.allowed)
        << c.robots << " " << c.path;
}

TEST(RobotsRules, StarsEndOnAnyInput) {
  const RobotsRules rules =
      RobotsRules::Parse("User-agent: *\nDisallow: /*a*a*a*a*a*a*a*b$\n", kAgent);
  EXPECT_TRUE(rules.Allows("/" + std::string(5000, 'a')));
  EXPECT_FALSE(rules.Allows("/" + std::string(50, 'a') + "b"));
}

}  // namespace
}  // namespace zandrel
