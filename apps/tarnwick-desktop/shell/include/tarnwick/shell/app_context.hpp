#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/shell/permission_set.hpp"

// The compiled-in configuration the shell runs the app from. The program fills it in with
// build_app_context; the shell only reads it.
namespace tarnwick::shell {

// One web file as it lies in the program: its path ("/index.html") and one Brotli stream.
struct EmbeddedFile {
  std::string_view path;
  std::span<const std::uint8_t> brotli;
};

// The web UI's built files, compressed, and the bundle's script hash source ("'sha256-…'").
// Refers to static data of the program; copies nothing.
class EmbeddedUiAssets {
 public:
  EmbeddedUiAssets(std::span<const EmbeddedFile> files, std::string_view global_script_hash);

  // The file's bytes, decompressed; nothing for a path not in the table (exact match).
  std::optional<std::string> get(std::string_view path) const;
  // Every file with its stored (compressed) bytes.
  std::span<const EmbeddedFile> files() const { return files_; }
  // The script hash sources that belong to the page at `html_path`.
  std::vector<std::string_view> csp_hashes(std::string_view html_path) const;

 private:
  std::span<const EmbeddedFile> files_;
  std::string_view global_script_hash_;
};

struct MainWindowSettings {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<MainWindowSettings> windows;
  std::string content_security_policy;
  std::string dev_url;
  std::filesystem::path frontend_dist;
  std::vector<std::string> bundle_icons;
  std::vector<std::string> external_bin;
  std::map<std::string, std::string> plugins;
};

// 32 x 32 pixels, RGBA, rows from the top; static data of the program.
struct DefaultWindowIcon {
  std::span<const std::uint8_t> rgba;
  int width = 0;
  int height = 0;
};

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
};

struct PackageDetails {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct AppContext {
  AppConfiguration config;
  EmbeddedUiAssets assets;
  DefaultWindowIcon default_window_icon;
  PackageDetails package_info;
  WindowPermissionSet permissions;
};

}  // namespace tarnwick::shell
