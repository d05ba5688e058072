/*
 * Serializes a QIP-413 sign-in payload and hashes it. TavelWriter appends fields to one byte
 * buffer in call order. serialize_qip413_payload fixes that order as tag, message, nonce,
 * recipient and callback URL, and qip413_hash builds the payload from its arguments, serializes it
 * and takes SHA-256 of the bytes.
 */
#include "tarnwick/vorn/qip413.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

namespace tarnwick::vorn {

namespace {

// An ordinary challenge fits without growing the buffer.
constexpr std::size_t kInitialCapacity = 1024;

// Writes fields one after another; the first text that cannot be written makes the whole
// result a failure, so that the fields read in order without a check after each.
class TavelWriter {
 public:
  TavelWriter() { bytes_.reserve(kInitialCapacity); }

  void u8(std::uint8_t value) { bytes_.push_back(value); }

  void u32(std::uint32_t value) {
    // Least significant byte first: the tag 0x8000019d is written 9d 01 00 80.
    for (int shift = 0; shift < 32; shift += 8) u8(static_cast<std::uint8_t>(value >> shift));
  }

  void raw(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }

  void text(std::string_view text) {
    // Once a text has failed, later texts write nothing; u8, u32 and raw still append, but finish
    // discards the buffer.
    if (error_) return;
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
      error_ = Error::invalid_input("text of " + std::to_string(text.size()) +
                                    " bytes is too long for a u32 length");
      return;
    }
    u32(static_cast<std::uint32_t>(text.size()));
    raw(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  void optional_text(std::optional<std::string_view> text) {
    u8(text ? 1 : 0);
    if (text) this->text(*text);
  }

  // Callable only on an rvalue, since it moves the buffer or the error out.
  Result<std::vector<std::uint8_t>> finish() && {
    if (error_) return std::unexpected(std::move(*error_));
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::optional<Error> error_;
};

}  // namespace

Result<std::vector<std::uint8_t>> serialize_qip413_payload(const Qip413Payload& payload) {
  TavelWriter writer;
  writer.u32(payload.tag);
  writer.text(payload.message);
  // The nonce has a fixed 32 bytes and no length prefix. With empty texts and no callback, the
  // payload is 4 + 4 + 32 + 4 + 1 = 45 bytes.
  writer.raw(payload.nonce);
  writer.text(payload.recipient);
  writer.optional_text(payload.callback_url);
  return std::move(writer).finish();
}

Result<crypto::Sha256Digest> qip413_hash(std::string_view message,
                                         std::span<const std::uint8_t, 32> nonce,
                                         std::string_view recipient,
                                         std::optional<std::string_view> callback_url) {
  Qip413Payload payload{.message = message, .recipient = recipient, .callback_url = callback_url};
  std::ranges::copy(nonce, payload.nonce.begin());
  const auto bytes = serialize_qip413_payload(payload);
  if (!bytes) return std::unexpected(bytes.error().with_context("tavel-serialize QIP-413 payload"));
  return crypto::sha256(*bytes);
}

}  // namespace tarnwick::vorn
