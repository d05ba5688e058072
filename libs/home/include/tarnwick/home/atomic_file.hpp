#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "tarnwick/base/error.hpp"

namespace tarnwick::home {

// How many temporary names one replace tries before it gives up.
inline constexpr int kTempNameTries = 16;

// Replaces the file's content with `text` so that a reader sees the old or the new file whole:
// the text goes to a new temporary file in the same folder, reaches the disk, and then takes
// the file's name in one rename. A failure leaves the old file as it was.
Result<void> atomic_replace(const std::filesystem::path& file, std::string_view text);

// The temporary file that the try with `counter` uses:
// "." + file name + "." + process id + "." + counter + ".tmp", beside the file.
std::filesystem::path temp_path_for(const std::filesystem::path& file, std::uint64_t counter);

// The counter value that the next try in this process will take.
std::uint64_t peek_temp_name_counter();

}  // namespace tarnwick::home
