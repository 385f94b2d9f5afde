// Raw camera frames over arbitrary bytes: the block loader on the bytes as they are, and the
// ".fud" file loader on the same bytes written to a file. The store is fitted to whatever snap
// mode the header names, as the device does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "frame/raw_frame.h"
#include "frame/raw_frame_io.h"

namespace {

std::string scratch_folder;

void remove_scratch() { std::filesystem::remove_all(scratch_folder); }

std::string scratch_file() {
  if (scratch_folder.empty()) {
    char folder[] = "/tmp/norv-fuzz-fud-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    scratch_folder = folder;
    std::atexit(remove_scratch);
  }
  return scratch_folder + "/input.fud";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto store = fotrixp::FotrixRawFrame::Create(0);
  if (!store) return 0;
  const fotrixp::ApplyRawHeader fit = [](const FotrixRawHeader& header) {
    return store->Fit(int(header.snap_mode));
  };
  fotrixp::LoadRawBlock(*store, std::span<const BYTE>(data, size), fit);

  const std::string name = scratch_file();
  FILE* out = std::fopen(name.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  fotrixp::LoadRawFile(*store, name.c_str(), fit);
  return 0;
}
