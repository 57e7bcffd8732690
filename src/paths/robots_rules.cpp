/*
 * Parses robots.txt text into the rules of one group and answers whether a path may be fetched
 * under them. Parse reads the text line by line and drops comments. It collects each run of
 * User-agent lines, with the Allow and Disallow lines after it, into a group, then keeps only the
 * rules of the group picked for the user agent. Allows runs every kept rule through Matches and
 * lets the longest matching pattern decide.
 */
#include "paths/robots_rules.h"

#include <cstddef>

#include "text/ascii.h"

namespace zandrel {
namespace {

// Strips spaces, tabs and carriage returns from both ends; a text of only those characters gives
// an empty view.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Whether the pattern matches the start of the path. Iterative, with one place to go back to
// after a "*": the text and the pattern only move forward, so it ends on any input.
bool Matches(std::string_view pattern, std::string_view path) {
  // Example: "/a*c$" on "/abxc" drops the "$". "/a" matches, and the star sets the pattern to
  // resume at "c" with the path at "b". Retrying at "b" and then "x" fails, "c" matches, and the
  // end of both gives true.
  bool anchored = !pattern.empty() && pattern.back() == '$';
  if (anchored) pattern.remove_suffix(1);
  size_t p = 0, t = 0;
  size_t starAt = std::string_view::npos, resumeAt = 0;
  while (true) {
    // With the pattern used up, an unanchored pattern has matched a prefix; an anchored one falls
    // through to retry from the last star, so the star can take more of the path.
    if (p == pattern.size()) {
      if (!anchored || t == path.size()) return true;
    } else if (pattern[p] == '*') {
      // The star first matches nothing; these two positions are where matching restarts if what
      // follows fails.
      starAt = ++p;
      resumeAt = t;
      continue;
    } else if (t < path.size() && pattern[p] == path[t]) {
      ++p;
      ++t;
      continue;
    }
    // On a mismatch, the last star takes one more path character and the rest of the pattern is
    // tried from there; with no star, or no path left, there is no match.
    if (starAt == std::string_view::npos || resumeAt >= path.size()) return false;
    p = starAt;
    t = ++resumeAt;
  }
}

}  // namespace

RobotsRules RobotsRules::Parse(std::string_view text, std::string_view userAgent) {
  // The agent and the group names (below) are both lowercased, so matching ignores case.
  const std::string agent = AsciiLower(userAgent);
  struct Group {
    std::vector<std::string> agents;
    std::vector<Rule> rules;
  };
  std::vector<Group> groups;
  // Lines without a colon (blank ones too) are skipped before this is reset, so they do not split
  // a run of User-agent lines.
  bool inAgents = false;  // the lines before are User-agent lines of the group being read
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline empties the text, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = line.substr(0, line.find('#'));
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string field = AsciiLower(Trimmed(line.substr(0, colon)));
    const std::string_view value = Trimmed(line.substr(colon + 1));
    if (field == "user-agent") {
      if (!inAgents) groups.emplace_back();
      groups.back().agents.push_back(AsciiLower(value));
      inAgents = true;
    } else if (field == "allow" || field == "disallow") {
      inAgents = false;
      // An empty Disallow allows everything; rules before any User-agent belong to no group.
      if (groups.empty() || value.empty()) continue;
      groups.back().rules.push_back({std::string(value), field == "allow"});
    } else {
      inAgents = false;
    }
  }
  const Group* chosen = nullptr;
  size_t chosenLength = 0;
  const Group* everyone = nullptr;
  // The "*" group is the first group naming "*". A named group wins when its name occurs anywhere
  // in the agent, the longest such name taking it, and the earlier group on equal lengths.
  // Example: agent "zandrelbot/1.0" with groups "zandrel" and "zandrelbot" picks the second
  // (length 10).
  for (const Group& group : groups) {
    for (const std::string& name : group.agents) {
      if (name == "*") {
        if (!everyone) everyone = &group;
      } else if (!name.empty() && agent.find(name) != std::string::npos &&
                 name.size() > chosenLength) {
        chosen = &group;
        chosenLength = name.size();
      }
    }
  }
  RobotsRules rules;
  // With no matching group and no "*" group, rules_ stays empty and Allows returns true for every
  // path.
  if (!chosen) chosen = everyone;
  if (chosen) rules.rules_ = chosen->rules;
  return rules;
}

bool RobotsRules::Allows(std::string_view path) const {
  // Length counts the raw pattern, "*" and "$" included. Rules are never empty, because Parse
  // drops empty values, so any match beats the initial 0. Example: for "/abc", Allow "/ab" (3)
  // beats Disallow "/a" (2).
  if (path.empty()) path = "/";
  size_t longest = 0;
  bool allowed = true;
  for (const Rule& rule : rules_) {
    if (!Matches(rule.pattern, path)) continue;
    if (rule.pattern.size() > longest || (rule.pattern.size() == longest && rule.allow)) {
      longest = rule.pattern.size();
      allowed = rule.allow;
    }
  }
  return allowed;
}

}  // namespace zandrel
