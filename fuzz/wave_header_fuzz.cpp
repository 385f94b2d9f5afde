// The authoring program's WAVE header walk, over a file holding the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/wave_io.h"
#include "win/file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/norv_wave_header_fuzz_" + std::to_string(getpid()) + ".wav";
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const auto layout = norv::foundation::wave::ReadPcmLayout(file);
  CloseHandle(file);
  // What it finds lies inside the file and is PCM the player can feed to the device.
  if (layout && (std::uint64_t(layout->data_offset) + layout->data_bytes > size || layout->format.nBlockAlign == 0 ||
                 layout->format.nAvgBytesPerSec != layout->format.nSamplesPerSec * layout->format.nBlockAlign))
    __builtin_trap();
  return 0;
}
