// Containers for the tests: written by the library's own writer into a test folder, then, where a
// test needs a damaged one, changed in place record by record.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "setup/trn_format.h"
#include "setup/trn_writer.h"
#include "support/windows_path.h"

namespace setup::test {


inline std::vector<std::uint8_t> Noise(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = std::uint8_t(seed >> 24);
  }
  return bytes;
}
inline std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

struct FixtureFile {
  std::string name;
  std::string tag;
  std::vector<std::uint8_t> bytes;
  std::uint64_t version = 0;
  FILETIME time{0x12345678, 0x01C00000};
};

inline bool WriteContainer(const std::filesystem::path& host, const std::vector<FixtureFile>& files,
                           std::uint32_t build = 7) {
  TrnWriter writer(WindowsPath(host));
  for (const FixtureFile& file : files) {
    TrnFileFacts facts{file.name, file.tag, file.time, file.version, false};
    if (!writer.AddBytes(facts, file.bytes)) return false;
  }
  return writer.Finish(build);
}

inline std::vector<std::uint8_t> ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void WriteHostFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The directory record `index` of the container at `path`, changed by `change` and written back.
template <class Change>
void ChangeEntry(const std::filesystem::path& path, std::size_t index, Change&& change) {
  std::vector<std::uint8_t> bytes = ReadHostFile(path);
  TrnHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  const std::size_t at = header.directory_offset + index * sizeof(TrnEntry);
  TrnEntry entry;
  std::memcpy(&entry, bytes.data() + at, sizeof entry);
  change(entry);
  std::memcpy(bytes.data() + at, &entry, sizeof entry);
  WriteHostFile(path, bytes);
}

}  // namespace setup::test
