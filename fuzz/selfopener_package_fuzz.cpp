// Fuzz target for the opener's package directory reader and inflater: the input is a package;
// its directory is read, and each entry it accepts is inflated into a scratch file by one
// inflater for them all (as an unpack does), which must then hold exactly the entry's stated
// size.
#include <cstdint>
#include <filesystem>
#include <string>

#include "package/entry_inflater.h"
#include "package/package_directory.h"
#include "scratch_folder.h"

namespace {

// A relative path of named parts: none empty, "." or "..", no drive or stream.
bool names_a_place_inside(const std::string& name) {
  if (name.empty() || name.find(':') != std::string::npos || name.find('/') != std::string::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find('\\', start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = norv::fuzz::write_scratch_file("package.exe", data, size);
  const std::string output = norv::fuzz::scratch_folder() + "/entry.bin";
  HANDLE package = CreateFileA(input.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (package == INVALID_HANDLE_VALUE) return 0;
  selfopener::PackageDirectory directory;
  if (selfopener::ReadPackageDirectory(package, &directory) == selfopener::kMessageNone) {
    if (directory.entries.empty()) __builtin_trap();
    selfopener::EntryInflater inflater(package, directory.data_end);
    for (const auto& entry : directory.entries) {
      if (!names_a_place_inside(entry.name)) __builtin_trap();
      HANDLE target = CreateFileA(output.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (target == INVALID_HANDLE_VALUE) break;
      const HRESULT inflated = inflater.Inflate(target, entry, nullptr);
      CloseHandle(target);
      if (SUCCEEDED(inflated) && std::filesystem::file_size(output) != entry.size) __builtin_trap();
    }
  }
  CloseHandle(package);
  return 0;
}
