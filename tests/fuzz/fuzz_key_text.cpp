// Key texts, Base58 and account ids: decoding undoes encoding in both directions, and a parsed
// key is written back as the text it came from.

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "fuzz_check.hpp"
#include "tarnwick/crypto/ed25519.hpp"
#include "tarnwick/vorn/account_id.hpp"
#include "tarnwick/vorn/base58.hpp"
#include "tarnwick/vorn/key_text.hpp"

using tarnwick::fuzz::check;
namespace vorn = tarnwick::vorn;

namespace {

// Strips the key-text prefix only when the text starts with it; any other text comes back
// unchanged.
std::string_view without_prefix(std::string_view text) {
  if (text.starts_with(vorn::kKeyTextPrefix)) text.remove_prefix(vorn::kKeyTextPrefix.size());
  return text;
}

std::string with_prefix(std::string_view base58) {
  return std::string(vorn::kKeyTextPrefix) + std::string(base58);
}

bool bytes_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::ranges::equal(a, b);
}

void check_text_input(std::string_view text) {
  // Base58 decoding is canonical: leading "1"s are the zero bytes, the rest has no leading zero.
  if (const auto bytes = vorn::base58_decode(text)) {
    check(vorn::base58_encode(*bytes).view() == text, "a decoded text encodes to itself");
  }

  // A key parsed from text with or without the prefix is expected back with it: the expected text
  // is rebuilt as prefix plus the Base58 part.
  if (const auto key = vorn::parse_public_key_text(text)) {
    check(vorn::public_key_text(*key) == with_prefix(without_prefix(text)),
          "a parsed public key is written as its text");
  }

  if (const auto seed = vorn::parse_secret_key_text(text)) {
    // The decoded text may hold more than 32 bytes; only the first 32 are the seed, and the round
    // trip below rebuilds the text from a public key derived from that seed, so trailing bytes
    // need not survive.
    const auto decoded = vorn::base58_decode(without_prefix(text));
    check(decoded && decoded->size() >= 32 &&
              bytes_equal(std::span(*decoded).first(32), seed->bytes()),
          "the seed is the first 32 bytes of the key text");
    const auto public_key = tarnwick::crypto::ed25519_public_key(seed->bytes());
    const auto written = vorn::secret_key_text(seed->bytes(), public_key);
    const auto reparsed = vorn::parse_secret_key_text(written.view());
    check(reparsed && bytes_equal(reparsed->bytes(), seed->bytes()),
          "a written secret key reads back to its seed");
  }

  if (const auto id = vorn::validate_account_id(text)) {
    check(*id == text, "a valid account id is kept unchanged");
  } else {
    // A refused id must come back in the error exactly as given, with a non-empty reason.
    check(id.error().id == text && !id.error().reason.empty(), "a refusal names the id");
  }
}

void check_byte_input(std::span<const std::uint8_t> bytes) {
  // Every byte string, empty included, must survive Base58 encoding and decoding.
  const auto encoded = vorn::base58_encode(bytes);
  const auto decoded = vorn::base58_decode(encoded.view());
  check(decoded && bytes_equal(*decoded, bytes), "encoded bytes decode to themselves");

  // Shorter inputs cannot form a key; longer ones use only their first 32 bytes as one.
  if (bytes.size() < 32) return;
  const auto key = bytes.first<32>();
  const auto parsed = vorn::parse_public_key_text(vorn::public_key_text(key));
  check(parsed && bytes_equal(*parsed, key), "a public key text reads back to its key");

  // The id made from a key must be exactly 64 characters and pass the same validator applied to
  // text input.
  const std::string id = vorn::implicit_account_id(key);
  check(id.size() == 64 && vorn::validate_account_id(id).has_value(),
        "an implicit account id is a valid account id");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_text_input(tarnwick::fuzz::as_text(data, size));
  check_byte_input({data, size});
  return 0;
}
