// The studio renderer's still translator over arbitrary bytes: probe, frame count, file
// information and loads of the first and the last frame counted, all through a memory stream;
// then the file's own round trip (a load and a save of what loaded).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixvert/formats/eim/eim_format.h"
#include "translator_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  auto stream = fuzz::make<IPixvertMemoryStream>(pixvert::MemoryStream::CreateObject, IID_IPixvertMemoryStream);
  auto format = fuzz::make<IPixvertFormat4>(pixvert::ElectricImageFormat::CreateObject, IID_IPixvertFormat4);
  if (!stream || !format) return 0;
  stream->SetBuffer(bytes.data(), static_cast<DWORD>(size), static_cast<DWORD>(size));
  format->SetStream(stream.get());
  const char* name = "frames.img";
  format->Open(name);
  LONG count = 0;
  format->GetFrameCount(name, &count);
  for (LONG frame : {LONG{0}, count - 1}) {
    format->SetFrame(frame);
    BITMAPINFOHEADER header{};
    DWORD pixelFormat = 0;
    format->GetInfo(name, &header, &pixelFormat);
    DWORD stored = 0;
    format->GetStoredSize(name, &stored);
    fuzz::ComPtr<IPixvertImage2> image;
    format->Load4(name, pixvert::PF_RGBA32, image.put(), nullptr);
  }
  return fuzz::translator_round_trip(data, size, pixvert::ElectricImageFormat::CreateObject, "img");
}
