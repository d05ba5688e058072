/*
 * Installs the bundled tarnwick CLI for the current user under <data folder>/Tarnwick/bin. The
 * source is the given absolute path if that file exists, else the tool file beside the running
 * program. Installing creates the folder and replaces any earlier copy by a copy-then-rename. The
 * answer is the folder plus a hint to add it to PATH, encoded as a JSON string.
 */
#include "tarnwick/desktop/cli_install.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "tarnwick/home/environment.hpp"
#include "tarnwick/home/platform.hpp"

namespace tarnwick::desktop {
namespace {

namespace fs = std::filesystem;

constexpr char kNoBundledTool[] =
    "this build doesn't ship the tarnwick CLI (no bundled sidecar found beside the app)";

// Owner may change it; everyone may run it.
constexpr fs::perms kInstalledPermissions = fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec;

// Any error while checking (such as a missing parent or no permission) counts as "not a file".
bool is_existing_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::optional<fs::path> running_program_dir() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return program.parent_path();
}

// The per-user data folder of the XDG base-directory rules, where per-user programs live; a
// relative XDG_DATA_HOME is invalid there and so ignored.
Result<fs::path> user_data_dir() {
  // Traced: XDG_DATA_HOME "/d" gives "/d"; XDG_DATA_HOME "rel" is skipped, and a profile folder
  // "/p" gives "/p/.local/share".
  if (const auto data_home = home::environment_text("XDG_DATA_HOME")) {
    if (fs::path(*data_home).is_absolute()) return fs::path(*data_home);
  }
  if (const auto profile = home::environment_text(home::platform::kProfileFolderVariable);
      profile && !profile->empty()) {
    return fs::path(*profile) / ".local" / "share";
  }
  return std::unexpected(
      Error::invalid_input(std::string(home::platform::kProfileFolderVariable) + " is not set"));
}

// A copy of `source` takes the name `target` in one rename, so a second install replaces the
// first whole, even while the old copy is running.
Result<void> replace_with_copy(const fs::path& source, const fs::path& target) {
  // The temporary file sits beside the target so the rename stays on one file system. For a target
  // ".../bin/tarnwick" the template is ".../bin/.tarnwick.XXXXXX", whose X's mkstemp replaces.
  std::string temp_name =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp_name.data());
  if (fd < 0) return std::unexpected(Error::from_errno(errno));
  // mkstemp only reserves the unique name; copy_file then overwrites that file, hence
  // overwrite_existing.
  close(fd);
  const fs::path temp(temp_name);

  std::error_code error;
  fs::copy_file(source, temp, fs::copy_options::overwrite_existing, error);
  // Each step runs only if the one before succeeded; any failure removes the temporary file, so no
  // half copy is left.
  if (!error) fs::permissions(temp, kInstalledPermissions, error);
  if (!error) fs::rename(temp, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return std::unexpected(Error::system(error));
  }
  return {};
}

}  // namespace

Result<fs::path> resolve_cli_source(const std::string& cli_path,
                                    const std::optional<fs::path>& program_dir) {
  const fs::path given(cli_path);
  // A relative cli_path is not used even if it names an existing file.
  if (given.is_absolute() && is_existing_file(given)) return given;
  if (program_dir) {
    const fs::path beside = *program_dir / home::platform::kToolFileName;
    if (is_existing_file(beside)) return beside;
  }
  return std::unexpected(Error::invalid_input(kNoBundledTool));
}

Result<std::string> install_cli_binary(const fs::path& source) {
  auto data_dir = user_data_dir();
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  const fs::path folder = *data_dir / "Tarnwick" / "bin";

  std::error_code error;
  // create_directories reports no error when the folder already exists.
  fs::create_directories(folder, error);
  if (error) return std::unexpected(Error::system(error));
  if (auto copied = replace_with_copy(source, folder / home::platform::kToolFileName); !copied) {
    return std::unexpected(std::move(copied).error());
  }
  return folder.string() +
         " \u2014 add this folder to your PATH (System \u2192 Environment Variables) to run "
         "`tarnwick` from any terminal";
}

Result<std::string> install_cli_to_path(const std::string& cli_path) {
  auto source = resolve_cli_source(cli_path, running_program_dir());
  if (!source) return std::unexpected(std::move(source).error());
  auto message = install_cli_binary(*source);
  if (!message) return std::unexpected(std::move(message).error());
  // The message is answered as a JSON string; invalid UTF-8 is replaced instead of throwing.
  return nlohmann::json(*message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tarnwick::desktop
