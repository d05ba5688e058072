#include "tarnwick/crypto/secret.hpp"

#include <sodium.h>

#include <algorithm>

namespace tarnwick::crypto {

void wipe(void* data, std::size_t size) noexcept { sodium_memzero(data, size); }

SecretString::SecretString(std::string_view text) { append(text); }

SecretString::~SecretString() { wipe_buffer(text_); }

// The assignments empty the target first: the standard ones can leave old bytes in the
// inline buffer when they switch to a heap buffer.
SecretString& SecretString::operator=(const SecretString& other) {
  if (this != &other) {
    wipe_buffer(text_);
    append(other.view());
  }
  return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
  if (this != &other) {
    wipe_buffer(text_);
    text_ = std::move(other.text_);
  }
  return *this;
}

void SecretString::wipe_buffer(Text& text) noexcept {
  // Growing within the capacity never reallocates; it makes the whole buffer addressable.
  text.resize(text.capacity());
  wipe(text.data(), text.size());
  text.clear();
}

void SecretString::reserve(std::size_t capacity) {
  if (capacity <= text_.capacity()) return;
  // Grown by hand: the standard growth would leave the old inline buffer unwiped.
  Text grown;
  grown.reserve(capacity);
  grown.append(text_);
  wipe_buffer(text_);
  text_.swap(grown);
}

void SecretString::push_back(char c) { append(std::string_view(&c, 1)); }

void SecretString::append(std::string_view text) {
  const std::size_t needed = text_.size() + text.size();
  if (needed > text_.capacity()) reserve(std::max(needed, 2 * text_.capacity()));
  text_.append(text);
}

}  // namespace tarnwick::crypto
