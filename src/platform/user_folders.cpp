#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vers::platform {
namespace {

// $HOME, or the home folder the password database gives the user.
std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// The variable when it holds an absolute path (the only kind the XDG base
// directories allow), otherwise the home folder with `below` added.
std::string base_folder(const char* variable, const char* below) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  std::string home = home_folder();
  if (home.empty()) return {};
  return (std::filesystem::path(home) / below).string();
}

}  // namespace

std::string user_data_folder() { return base_folder("XDG_DATA_HOME", ".local/share"); }

std::string user_cache_folder() { return base_folder("XDG_CACHE_HOME", ".cache"); }

bool make_private_folder(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  const std::filesystem::path path(folder);
  if (std::filesystem::is_directory(path, error)) return true;
  if (path.has_parent_path() && path.parent_path() != path) make_private_folder(path.parent_path().string());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return std::filesystem::is_directory(path, error);
}

}  // namespace vers::platform
