#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>

#include "tarnwick/shell/app_context.hpp"

namespace tarnwick::shell {

namespace {

// Inflates one Brotli stream; nothing when the stream is damaged or cut short.
std::optional<std::string> decompress(std::span<const std::uint8_t> brotli) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  std::size_t available_in = brotli.size();
  const std::uint8_t* next_in = brotli.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t chunk[16384];
    std::size_t available_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

}  // namespace

EmbeddedUiAssets::EmbeddedUiAssets(std::span<const EmbeddedFile> files,
                                   std::string_view global_script_hash)
    : files_(files), global_script_hash_(global_script_hash) {}

std::optional<std::string> EmbeddedUiAssets::get(std::string_view path) const {
  const auto file = std::ranges::find(files_, path, &EmbeddedFile::path);
  if (file == files_.end()) return std::nullopt;
  return decompress(file->brotli);
}

std::vector<std::string_view> EmbeddedUiAssets::csp_hashes(std::string_view /*html_path*/) const {
  // No page of the web UI carries an inline script, so every page gets the bundle's hash only.
  return {global_script_hash_};
}

}  // namespace tarnwick::shell
