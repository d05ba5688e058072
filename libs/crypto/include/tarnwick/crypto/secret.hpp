#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::crypto {

// Overwrites memory with zeros in a way the optimiser cannot drop.
void wipe(void* data, std::size_t size) noexcept;

// Wipes every block before handing it back, so that neither growth nor release of a
// container leaves a copy of its secret in freed memory.
template <class T>
struct ZeroingAllocator {
  using value_type = T;

  ZeroingAllocator() noexcept = default;
  template <class U>
  ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) { return std::allocator<T>{}.allocate(count); }
  void deallocate(T* block, std::size_t count) noexcept {
    wipe(block, count * sizeof(T));
    std::allocator<T>{}.deallocate(block, count);
  }

  template <class U>
  bool operator==(const ZeroingAllocator<U>&) const noexcept {
    return true;
  }
};

// Secret bytes of varying length.
using SecretBytes = std::vector<std::uint8_t, ZeroingAllocator<std::uint8_t>>;

// Secret bytes of a fixed length, zeroed when released.
template <std::size_t N>
class SecretArray {
 public:
  SecretArray() = default;
  SecretArray(const SecretArray&) = default;
  SecretArray& operator=(const SecretArray&) = default;
  ~SecretArray() { wipe(bytes_.data(), bytes_.size()); }

  std::span<std::uint8_t, N> bytes() { return bytes_; }
  std::span<const std::uint8_t, N> bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, N> bytes_{};
};

// Secret text (a key text, a token), zeroed when released. Unlike a plain std::string it
// also leaves nothing behind when it outgrows its buffer, the inline one included.
class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string_view text);
  SecretString(const SecretString&) = default;
  SecretString(SecretString&&) noexcept = default;
  SecretString& operator=(const SecretString& other);
  SecretString& operator=(SecretString&& other) noexcept;
  ~SecretString();

  std::string_view view() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

  void reserve(std::size_t capacity);
  void push_back(char c);
  void append(std::string_view text);

 private:
  using Text = std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>>;

  // Zeroes the whole buffer, not only the characters in use.
  static void wipe_buffer(Text& text) noexcept;

  Text text_;
};

}  // namespace tarnwick::crypto
