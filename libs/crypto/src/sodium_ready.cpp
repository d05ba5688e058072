#include "sodium_ready.hpp"

#include <sodium.h>

namespace tarnwick::crypto {

void ensure_sodium_ready() noexcept {
  // sodium_init only selects faster code paths for the functions used here; they work on
  // their portable paths too, so its result needs no handling.
  [[maybe_unused]] static const int result = sodium_init();
}

}  // namespace tarnwick::crypto
