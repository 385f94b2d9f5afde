// The PNG translator over arbitrary bytes: probe, file information and loads as 24-bit, 32-bit
// and one-component (the controls' masks) pictures, all through a memory stream.
#include <cstddef>
#include <cstdint>

#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/streams/memory_stream.h"
#include "pixvert/formats/png/png_format.h"
#include "translator_round_trip.h"

using pixvert::ComPtr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto stream = fuzz::make<IPixvertMemoryStream>(pixvert::MemoryStream::CreateObject, IID_IPixvertMemoryStream);
  auto format = fuzz::make<IPixvertFormat4>(pixvert::PngFormat::Create, IID_IPixvertFormat4);
  if (!stream || !format) return 0;
  stream->SetBuffer(const_cast<std::uint8_t*>(data), static_cast<DWORD>(size), static_cast<DWORD>(size));
  format->SetStream(stream.get());
  const char* name = "fuzz.png";
  format->Open(name);
  BITMAPINFOHEADER header{};
  DWORD pixelFormat = 0;
  format->GetInfo(name, &header, &pixelFormat);
  for (DWORD requested : {pixvert::PF_RGB24, pixvert::PF_RGBA32, pixvert::PF_KEY8}) {
    ComPtr<IPixvertImage2> image;
    format->Load4(name, requested, image.put(), nullptr);
  }
  return 0;
}
