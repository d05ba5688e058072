/*
 * Adds script hashes to a content security policy by copying it directive by directive and
 * appending the hashes, each after a space, to the first script-src directive, or adding that
 * directive when none is found.
 */
#include "csp.hpp"

namespace tarnwick::shell {

std::string policy_with_script_hashes(std::string_view policy,
                                      std::span<const std::string_view> hashes) {
  std::string added;
  for (std::string_view hash : hashes) {
    added += ' ';
    added += hash;
  }
  std::string out;
  bool found = false;
  std::size_t start = 0;
  // Runs once past the last ';' so the text after it is copied too; an empty policy with hash h
  // gives "script-src h".
  while (start <= policy.size()) {
    const std::size_t end = std::min(policy.find(';', start), policy.size());
    std::string_view directive = policy.substr(start, end - start);
    out += directive;
    const auto name_start = directive.find_first_not_of(' ');
    if (!found && name_start != std::string_view::npos) {
      directive.remove_prefix(name_start);
      const auto name = directive.substr(0, directive.find(' '));
      if (name == "script-src") {
        out += added;
        found = true;
      }
    }
    if (end < policy.size()) out += ';';
    start = end + 1;
  }
  if (!found && !hashes.empty()) out += (out.empty() ? "script-src" : "; script-src") + added;
  return out;
}

}  // namespace tarnwick::shell
