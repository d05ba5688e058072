/*
 * Compares the web UI embedded in the program with the built files on disk: the set of paths, the
 * decompressed bytes and exact-path lookup. It also checks the script hash used in the content
 * security policy and what a damaged stream yields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tarnwick/crypto/base64.hpp"
#include "tarnwick/crypto/sha256.hpp"
#include "tarnwick/desktop/app_context.hpp"

namespace tarnwick::desktop {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built web UI as it lies on disk: path ("/assets/x.js") -> bytes.
std::map<std::string, std::string> dist_files() {
  std::map<std::string, std::string> files;
  const fs::path dist = TARNWICK_FRONTEND_DIST;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file()) {
      // Keys get a leading slash and forward slashes on every platform, matching the form in which
      // embedded paths are looked up.
      files["/" + entry.path().lexically_relative(dist).generic_string()] = read_file(entry.path());
    }
  }
  return files;
}

TEST(EmbeddedUiAssets, HoldsExactlyThePageItsScriptAndItsStyleSheet) {
  std::vector<std::string> paths;
  for (const shell::EmbeddedFile& file : embedded_ui_assets().files()) {
    paths.emplace_back(file.path);
  }
  std::ranges::sort(paths);
  EXPECT_EQ(paths, (std::vector<std::string>{"/assets/index-C3Mw__Xu.css",
                                             "/assets/index-C_LT6HqB.js", "/index.html"}));
}

TEST(EmbeddedUiAssets, DecompressesToTheBuiltFiles) {
  const shell::EmbeddedUiAssets assets = embedded_ui_assets();
  const auto files = dist_files();
  ASSERT_EQ(files.size(), assets.files().size());
  for (const auto& [path, bytes] : files) {
    const auto served = assets.get(path);
    ASSERT_TRUE(served.has_value()) << path;
    EXPECT_EQ(*served, bytes) << path;
  }
  for (const shell::EmbeddedFile& file : assets.files()) {
    // Each compressed blob must be smaller than its source file.
    EXPECT_LT(file.brotli.size(), files.at(std::string(file.path)).size()) << file.path;
  }
}

TEST(EmbeddedUiAssets, LooksUpOnlyExactPaths) {
  const shell::EmbeddedUiAssets assets = embedded_ui_assets();
  // None of these equals a stored path exactly: a missing leading slash, a near match, other case,
  // the root, empty, a dot-dot segment and a trailing slash.
  for (const char* path : {"index.html", "/index.htm", "/INDEX.HTML", "/", "",
                           "/assets/../index.html", "/index.html/"}) {
    EXPECT_FALSE(assets.get(path).has_value()) << path;
  }
}

TEST(EmbeddedUiAssets, ScriptHashIsTheBundlesSha256) {
  const shell::EmbeddedUiAssets assets = embedded_ui_assets();
  const auto bundle = assets.get("/assets/index-C_LT6HqB.js");
  ASSERT_TRUE(bundle.has_value());
  const auto digest =
      crypto::sha256({reinterpret_cast<const std::uint8_t*>(bundle->data()), bundle->size()});
  const std::string expected = "'sha256-" + crypto::base64_encode(digest) + "'";
  // A SHA-256 digest is 32 bytes, which base64 writes as 44 characters. Adding the 8 of 'sha256-
  // and the closing quote gives 53.
  EXPECT_EQ(expected.size(), 53u);
  EXPECT_EQ(assets.csp_hashes("/index.html"), std::vector<std::string_view>{expected});
}

TEST(EmbeddedUiAssets, DamagedStreamGivesNothing) {
  // Bytes that do not form a valid compressed stream; get must then answer with nothing.
  static constexpr std::uint8_t kGarbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
  static constexpr shell::EmbeddedFile kFiles[] = {{"/x.txt", kGarbage}};
  const shell::EmbeddedUiAssets assets(kFiles, "'sha256-x'");
  EXPECT_FALSE(assets.get("/x.txt").has_value());
}

}  // namespace
}  // namespace tarnwick::desktop
