// The frame-store translator over arbitrary bytes written to a file (it reads compound files
// by name): probe, header report, and loads in the file's own layout and as 24-bit RGB.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/framestore/framestore_format.h"
#include "translator_round_trip.h"

using pixvert::ComPtr;

namespace {

std::string scratch_folder;

void remove_scratch() { std::filesystem::remove_all(scratch_folder); }

std::string scratch_file() {
  if (scratch_folder.empty()) {
    char folder[] = "/tmp/norv-fuzz-mfs-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    scratch_folder = folder;
    std::atexit(remove_scratch);
  }
  return scratch_folder + "/input.mfs";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = SUCCEEDED(CoInitialize(nullptr));
  (void)initialised;
  const std::string name = scratch_file();
  FILE* out = std::fopen(name.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  auto format = fuzz::make<IPixvertFormat4>(pixvert::FrameStoreFormat::CreateObject, IID_IPixvertFormat4);
  if (!format) return 0;
  format->Open(name.c_str());
  BITMAPINFOHEADER header{};
  DWORD pixelFormat = 0;
  if (format->GetInfo(name.c_str(), &header, &pixelFormat) != S_OK) return 0;
  for (DWORD requested : {pixelFormat, DWORD{pixvert::PF_RGB24}}) {
    ComPtr<IPixvertImage2> image;
    format->Load4(name.c_str(), requested, image.put(), nullptr);
  }
  return 0;
}
