#pragma once
// What the content tools share: a host path as Windows path text, reading a whole file, saving
// one through a temporary file and a rename (so a failed run leaves no half-written file), and a
// main that turns an exception into a message and exit code 1.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "norv/host_temporary_file.h"

namespace toolkit {

// Windows path text for a host path: drive C: is the host's root.
inline std::string WindowsPath(const std::filesystem::path& host) {
  std::string text = "C:" + std::filesystem::absolute(host).lexically_normal().string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void SaveBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  norv::HostTemporaryFile temporary(path);
  if (temporary.path().empty()) throw std::runtime_error("cannot write beside " + path.string());
  {
    std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
  }
  if (!temporary.replace(path))
    throw std::filesystem::filesystem_error("cannot replace", path, std::error_code(errno, std::generic_category()));
}

// As SaveBytes, but a file that already holds exactly these bytes is left alone: writing it again
// would change nothing, and replacing a file by a rename makes some file systems write it out
// at once.
inline void SaveBytesUnlessSame(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code error;
  if (std::filesystem::file_size(path, error) == bytes.size() && !error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> held(bytes.size());
    if (in.read(held.data(), std::streamsize(held.size())) &&
        std::equal(held.begin(), held.end(), bytes.begin(), [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }))
      return;
  }
  SaveBytes(path, bytes);
}

template <class Run>
int Main(const char* name, Run run) {
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
}

}  // namespace toolkit
