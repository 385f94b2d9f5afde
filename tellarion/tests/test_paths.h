// Windows path text for host folders in the show core's tests: drive C: is the host's root.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tellarion::test {

inline std::string WinPath(const std::filesystem::path& host) {
  std::string text = "C:";
  text += host.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// The same in double quotes, as a folder setting is written.
inline std::string QuotedWinPath(const std::filesystem::path& host) {
  std::string text = "\"";
  text += WinPath(host);
  text += '"';
  return text;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace tellarion::test
