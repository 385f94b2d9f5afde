// The clip translator over arbitrary bytes written to a clip file (it reads compound files by
// name), with a simulated device holding the clip "Take" of one frame: probe, header report,
// frame count, and loads in the clip's own layout and as 24-bit RGB.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/clip/clip_format.h"
#include "translator_round_trip.h"

using pixvert::ComPtr;

namespace {

std::string scratch_folder;

void remove_scratch() { std::filesystem::remove_all(scratch_folder); }

// The scratch folder is the machine's state too, so the device lives in it.
void make_scratch() {
  char folder[] = "/tmp/norv-fuzz-lcp-XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  scratch_folder = folder;
  std::atexit(remove_scratch);
  setenv("NORV_ROOT", scratch_folder.c_str(), 1);
  std::filesystem::create_directories(std::filesystem::path(scratch_folder) / "VideoDevices" / "Deck");
  if (FAILED(CoInitialize(nullptr))) std::abort();
  pixvert::ClipStorage storage;
  ComPtr<IDeviceClip> clip;
  ComPtr<IPixvertImage> frame;
  if (FAILED(storage.CreateClip("Take", &clip, true, false)) ||
      FAILED(pixvert::NewPixImage(frame.put())) ||
      FAILED(frame->Create(720, 486, pixvert::PF_YUV422)))
    std::abort();
  SNorvBitMap* bitmap = nullptr;
  frame->GetSNorvBitMap(&bitmap);
  if (FAILED(storage.WriteFrame(bitmap, clip.get(), 0))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (scratch_folder.empty()) make_scratch();
  const std::string name = scratch_folder + "/input.lcp";
  FILE* out = std::fopen(name.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  auto format = fuzz::make<IPixvertFormat4>(pixvert::ClipFormat::CreateObject, IID_IPixvertFormat4);
  if (!format) return 0;
  format->Open(name.c_str());
  BITMAPINFOHEADER header{};
  DWORD pixelFormat = 0;
  if (format->GetInfo(name.c_str(), &header, &pixelFormat) != S_OK) return 0;
  LONG frames = 0;
  format->GetFrameCount(name.c_str(), &frames);
  for (DWORD requested : {pixelFormat, DWORD{pixvert::PF_RGB24}}) {
    ComPtr<IPixvertImage2> image;
    format->Load4(name.c_str(), requested, image.put(), nullptr);
  }
  return 0;
}
