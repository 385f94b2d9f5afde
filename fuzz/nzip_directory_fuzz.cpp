// Fuzz target for the package directory reader: the input is parsed as a directory and, written
// to a file, read back through its back offset; every name read must fit its field.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "catalog/nzip_directory.h"
#include "scratch_folder.h"

namespace {

void check(const tellarion::catalog::NzipDirectory& directory) {
  if (directory.entries.size() != directory.header.entry_count) __builtin_trap();
  for (const auto& entry : directory.entries)
    if (entry.package_name.size() > tellarion::catalog::kLongestName) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tellarion::catalog::NzipDirectory directory;
  if (SUCCEEDED(tellarion::catalog::ParseNzipDirectory(std::span(data, size), &directory))) check(directory);
  const std::string file = norv::fuzz::write_scratch_file("Player.dat", data, size);
  if (SUCCEEDED(tellarion::catalog::ReadNzipDirectory(file, &directory))) check(directory);
  return 0;
}
