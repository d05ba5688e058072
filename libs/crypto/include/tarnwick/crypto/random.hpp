#pragma once

#include <sys/types.h>

#include <cstddef>

#include "tarnwick/base/error.hpp"
#include "tarnwick/crypto/secret.hpp"

namespace tarnwick::crypto {

// 32 bytes from the operating system's random source, nothing else mixed in. A failing
// source is reported as "OS RNG unavailable"; it never aborts the program.
Result<SecretArray<32>> random_32();

namespace detail {
// The shape of getrandom(2); lets tests stand in a failing source.
using RandomSource = ssize_t (*)(void* buffer, std::size_t length, unsigned flags);
Result<SecretArray<32>> random_32_from(RandomSource source);
}  // namespace detail

}  // namespace tarnwick::crypto
