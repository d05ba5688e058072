#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarnwick::shell {

// The policy with `hashes` appended to its script-src directive (a script-src directive is added
// when the policy has none), so that exactly the embedded bundle may run.
std::string policy_with_script_hashes(std::string_view policy,
                                      std::span<const std::string_view> hashes);

}  // namespace tarnwick::shell
