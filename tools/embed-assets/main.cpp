// Compresses every file of the built web UI (Brotli, quality 11) into a C++ source that defines
// tarnwick::desktop::embedded_ui_assets(), and fixes the script bundle's CSP hash source.
//
// usage: tarnwick-embed-assets <dist folder> <output .cpp> <depfile>
//
// The output is rewritten only when its text changes, so that an unchanged web UI rebuilds
// nothing downstream; the depfile names every file read, so that a changed one reruns the tool.

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct WebFile {
  std::string path;  // "/assets/x.js": leading slash, forward slashes
  fs::path source;
  std::string bytes;
};

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::vector<WebFile>> collect(const fs::path& dist) {
  std::vector<WebFile> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dist, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    auto bytes = read_file(it->path());
    if (!bytes) {
      std::fprintf(stderr, "embed-assets: cannot read %s\n", it->path().c_str());
      return std::nullopt;
    }
    files.push_back({"/" + it->path().lexically_relative(dist).generic_string(), it->path(),
                     std::move(*bytes)});
  }
  if (ec) {
    std::fprintf(stderr, "embed-assets: cannot list %s: %s\n", dist.c_str(), ec.message().c_str());
    return std::nullopt;
  }
  std::ranges::sort(files, {}, &WebFile::path);
  return files;
}

std::optional<std::vector<std::uint8_t>> compress(const std::string& bytes) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()));
  std::size_t size = out.size();
  if (out.empty() ||
      !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             &size, out.data())) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

// "'sha256-<standard Base64 of the digest>'", a CSP hash source.
std::string csp_hash_source(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + base64 + "'";
}

void write_bytes(std::ostringstream& out, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 20 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ',';
  }
}

// A path as a C++ string literal; web file names hold no quote or backslash, but stay safe.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

bool write_if_changed(const fs::path& path, const std::string& text) {
  if (read_file(path) == text) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

std::string depfile_path(const fs::path& path) {
  std::string out;
  for (char c : fs::absolute(path).generic_string()) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tarnwick-embed-assets <dist folder> <output .cpp> <depfile>\n");
    return 2;
  }
  const fs::path dist = argv[1];
  const fs::path output = argv[2];
  const fs::path depfile = argv[3];
  if (sodium_init() < 0) {
    std::fprintf(stderr, "embed-assets: libsodium cannot start\n");
    return 1;
  }
  if (!fs::is_directory(dist)) {
    std::fprintf(stderr, "embed-assets: %s is not a folder; build the web UI first\n",
                 dist.c_str());
    return 1;
  }
  auto files = collect(dist);
  if (!files) return 1;

  // The page loads exactly one script, the bundle; its hash goes into the page's script-src.
  const auto scripts =
      std::ranges::count_if(*files, [](const WebFile& f) { return f.path.ends_with(".js"); });
  if (scripts != 1) {
    std::fprintf(stderr, "embed-assets: expected exactly one script in %s, found %td\n",
                 dist.c_str(), scripts);
    return 1;
  }

  std::ostringstream out;
  out << "// Generated by tarnwick-embed-assets from the built web UI; do not edit.\n"
         "#include <array>\n#include <cstdint>\n\n"
         "#include \"tarnwick/desktop/app_context.hpp\"\n\n"
         "namespace tarnwick::desktop {\nnamespace {\n";
  std::string hash;
  for (std::size_t i = 0; i < files->size(); ++i) {
    const WebFile& file = (*files)[i];
    auto compressed = compress(file.bytes);
    if (!compressed) {
      std::fprintf(stderr, "embed-assets: cannot compress %s\n", file.source.c_str());
      return 1;
    }
    if (file.path.ends_with(".js")) hash = csp_hash_source(file.bytes);
    out << "\n// " << file.path << ": " << file.bytes.size() << " bytes, " << compressed->size()
        << " compressed\nconstexpr std::uint8_t kFile" << i << "[] = {";
    write_bytes(out, *compressed);
    out << "\n};\n";
  }
  out << "\nconstexpr std::array<shell::EmbeddedFile, " << files->size() << "> kFiles{{\n";
  for (std::size_t i = 0; i < files->size(); ++i) {
    out << "    {" << literal((*files)[i].path) << ", kFile" << i << "},\n";
  }
  out << "}};\n\n}  // namespace\n\n"
         "shell::EmbeddedUiAssets embedded_ui_assets() {\n"
         "  return shell::EmbeddedUiAssets(kFiles, \""
      << hash << "\");\n}\n\n}  // namespace tarnwick::desktop\n";

  if (!write_if_changed(output, out.str())) {
    std::fprintf(stderr, "embed-assets: cannot write %s\n", output.c_str());
    return 1;
  }
  std::ostringstream deps;
  deps << depfile_path(output) << ":";
  for (const WebFile& file : *files) deps << " \\\n  " << depfile_path(file.source);
  deps << '\n';
  std::ofstream dep_out(depfile, std::ios::binary | std::ios::trunc);
  dep_out << deps.str();
  if (!dep_out.flush()) {
    std::fprintf(stderr, "embed-assets: cannot write %s\n", depfile.c_str());
    return 1;
  }
  return 0;
}
