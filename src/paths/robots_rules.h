// What a site's robots.txt allows a program to fetch: the group of rules for its user agent (the
// group whose User-agent name is the longest part of the program's user agent, else the "*"
// group), and of its Allow and Disallow lines the longest that matches a path, Allow winning a tie.
// "*" in a rule matches any run of characters and a "$" at its end anchors it at the path's end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zandrel {

class RobotsRules {
 public:
  // Rules that allow everything (no robots.txt, or one that could not be fetched).
  RobotsRules() = default;
  // The rules of a robots.txt text for the user agent.
  static RobotsRules Parse(std::string_view text, std::string_view userAgent);

  // Whether the path (with its query, from the "/" after the host) may be fetched.
  bool Allows(std::string_view path) const;

 private:
  struct Rule {
    std::string pattern;
    bool allow = false;
  };
  std::vector<Rule> rules_;
};

}  // namespace zandrel
