// The user's own folders on a Linux desktop, as the XDG base directories
// name them: where a program keeps the user's data and its caches.
#pragma once

#include <string>

namespace vers::platform {

// $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or relative.
// Empty when no home folder is known either.
std::string user_data_folder();

// $XDG_CACHE_HOME, or ~/.cache when it is unset, empty or relative. Empty
// when no home folder is known either.
std::string user_cache_folder();

// Makes a folder and the folders above it that are missing, each new one
// for the user alone (0700). True when the folder is there afterwards.
bool make_private_folder(const std::string& folder);

}  // namespace vers::platform
