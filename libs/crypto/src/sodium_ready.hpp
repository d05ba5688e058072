#pragma once

namespace tarnwick::crypto {

// Initialises libsodium once per process before its first use; safe from any thread.
void ensure_sodium_ready() noexcept;

}  // namespace tarnwick::crypto
