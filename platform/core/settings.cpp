/*
 * Reads settings from environment variables prefixed NORV_ and derives the data folder from them,
 * falling back to a folder under HOME, or under /tmp without HOME.
 */
#include "norv/settings.h"

#include <cstdlib>
#include <system_error>

namespace norv::settings {

std::string get(std::string_view name, std::string_view fallback) {
  std::string key = "NORV_";
  key += name;
  const char* value = std::getenv(key.c_str());
  // A variable set to nothing counts as unset.
  if (value == nullptr || *value == '\0') return std::string(fallback);
  return value;
}

std::filesystem::path root_path() {
  std::filesystem::path folder = get("ROOT");
  if (folder.empty()) {
    const char* home = std::getenv("HOME");
    folder = std::filesystem::path(home ? home : "/tmp") / ".local/share/norv";
  }
  return folder;
}

std::filesystem::path root() {
  std::filesystem::path folder = root_path();
  std::error_code ignored;
  // A failure is not reported, so the returned folder may not exist.
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

}  // namespace norv::settings
