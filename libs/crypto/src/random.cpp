/*
 * Fills a 32-byte secret from a source shaped like getrandom, repeating the call only when a
 * signal interrupts it. A failed call keeps errno's code, and a short count is reported as
 * io_error.
 */
#include "tarnwick/crypto/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace tarnwick::crypto {

namespace detail {

Result<SecretArray<32>> random_32_from(RandomSource source) {
  SecretArray<32> bytes;
  const auto buffer = bytes.bytes();
  ssize_t got = 0;
  do {
    got = source(buffer.data(), buffer.size(), 0);
  } while (got < 0 && errno == EINTR);  // a signal before the pool was ready
  if (got < 0) {
    return std::unexpected(
        Error::system(std::error_code(errno, std::system_category()), "OS RNG unavailable"));
  }
  // A partial fill would leave zero bytes in the secret, so any count other than 32 is refused.
  if (static_cast<std::size_t>(got) != buffer.size()) {
    return std::unexpected(
        Error::system(std::make_error_code(std::errc::io_error), "OS RNG unavailable"));
  }
  return bytes;
}

}  // namespace detail

Result<SecretArray<32>> random_32() { return detail::random_32_from(&::getrandom); }

}  // namespace tarnwick::crypto
