// The picon-stream maker's reading over arbitrary bytes taken as a layout or colour file: the
// compound file, its "NorvUI" storage and its "Picon" stream, then the bitmap in it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "picon/picon_makers.h"

namespace {

std::string scratch_folder;

void remove_scratch() { std::filesystem::remove_all(scratch_folder); }

// The input's file, as a layer path (C: is the host root).
std::string scratch_file() {
  if (scratch_folder.empty()) {
    char folder[] = "/tmp/norv-fuzz-picon-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    scratch_folder = folder;
    std::atexit(remove_scratch);
  }
  return scratch_folder + "/input.color";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = scratch_file();
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  std::string path = "C:" + file;
  for (char& c : path) c = c == '/' ? '\\' : c;
  rvx::PiconBitmap bitmap;
  if (SUCCEEDED(rvx::ReadPiconStream(path.c_str(), &bitmap))) {
    volatile std::uint8_t sink = 0;
    for (std::uint8_t value : bitmap.pixels) sink = sink ^ value;
    (void)sink;
  }
  return 0;
}
