#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tarnwick/base/error.hpp"
#include "tarnwick/crypto/secret.hpp"
#include "tarnwick/desktop/app_state.hpp"

namespace tarnwick::desktop {

// The coordinator's answer to GET <api base><path> as JSON text, or one user-readable text.
boost::asio::awaitable<Result<std::string>> coordinator_get(
    const AppState& state, std::string path, std::optional<crypto::SecretString> token);

// The same for POST with `body` as its JSON body, members in the order they have in `body`.
boost::asio::awaitable<Result<std::string>> coordinator_post(
    const AppState& state, std::string path, nlohmann::ordered_json body,
    std::optional<crypto::SecretString> token);

}  // namespace tarnwick::desktop
