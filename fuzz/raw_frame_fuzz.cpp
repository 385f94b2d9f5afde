// The capture device's raw frames over arbitrary bytes: as a memory block of exactly those bytes
// and as a ".fud" file holding them, each loaded into a store that follows the header's mode.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frame/raw_frame.h"
#include "frame/raw_frame_io.h"

namespace {

std::string scratch_folder;

void remove_scratch() { std::filesystem::remove_all(scratch_folder); }

void make_scratch() {
  char folder[] = "/tmp/norv-fuzz-fud-XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  scratch_folder = folder;
  std::atexit(remove_scratch);
  setenv("NORV_ROOT", scratch_folder.c_str(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (scratch_folder.empty()) make_scratch();
  auto store = fotrixp::FotrixRawFrame::Create(0);
  if (!store) return 0;
  // As the device does: the header's mode decides the store's shape.
  const fotrixp::ApplyRawHeader apply = [&store](const FotrixRawHeader& header) {
    return header.snap_mode <= 3 && store->Fit(int(header.snap_mode));
  };
  fotrixp::LoadRawBlock(*store, {data, size}, apply);

  const std::string name = scratch_folder + "/input.fud";
  FILE* out = std::fopen(name.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  store->Fit(0);
  fotrixp::LoadRawFile(*store, name.c_str(), apply);
  return 0;
}
