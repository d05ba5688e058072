#pragma once

// The few names that differ between desktop systems, kept here so that the rest of the code
// speaks of "the profile folder" and "the tool's file" whatever the system calls them.
// Windows: USERPROFILE and tarnwick.exe.
namespace tarnwick::home::platform {

// Environment variable that names the user's profile folder.
inline constexpr char kProfileFolderVariable[] = "HOME";

// File name of the command-line tool as it is shipped beside the app.
inline constexpr char kToolFileName[] = "tarnwick";

}  // namespace tarnwick::home::platform
