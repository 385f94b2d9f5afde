// The layered-document translator over arbitrary bytes: probe, file information, loads of the
// merged picture in three formats, and the layer count, each layer's information, properties
// and picture, all through a memory stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/streams/memory_stream.h"
#include "pixvert/formats/psd/psd_format.h"
#include "translator_round_trip.h"

using pixvert::ComPtr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The stream takes a writable buffer, so it gets a copy of the input. The copy is declared
  // before the stream and format and is therefore destroyed after them.
  std::vector<std::uint8_t> bytes(data, data + size);
  auto stream = fuzz::make<IPixvertMemoryStream>(pixvert::MemoryStream::CreateObject, IID_IPixvertMemoryStream);
  auto format = fuzz::make<IPixvertFormat4>(pixvert::PhotoshopFormat::CreateObject, IID_IPixvertFormat4);
  if (!stream || !format) return 0;
  stream->SetBuffer(bytes.data(), static_cast<DWORD>(size), static_cast<DWORD>(size));
  format->SetStream(stream.get());
  const char* name = "fuzz.psd";
  format->Open(name);
  BITMAPINFOHEADER header{};
  DWORD pixelFormat = 0;
  format->GetInfo(name, &header, &pixelFormat);
  for (DWORD requested : {pixvert::PF_RGB24, pixvert::PF_RGBA32, pixvert::PF_PAL8}) {
    ComPtr<IPixvertImage2> image;
    format->Load4(name, requested, image.put(), nullptr);
  }
  LONG count = 0;
  // From here on the count is known to have been answered; a refusal ends the run.
  if (format->GetLayerCount4(name, &count) != S_OK) return 0;
  // At most eight layers are tried, which bounds the time an input can take: a count of 20 visits
  // layers 0 to 7, and a zero or negative count visits none.
  for (LONG layer = 0; layer < std::min<LONG>(count, 8); ++layer) {
    if (format->GetLayerInfo4(name, layer, &header, &pixelFormat) == S_OK) {
      char text[300] = {};
      // GetLayerProperty takes no layer number, so it is asked only after GetLayerInfo4 has
      // succeeded for this layer.
      format->GetLayerProperty(pixvert::kPsdPropertyName, sizeof(text), 0, text);
      LONG blend = 0;
      format->GetLayerProperty(pixvert::kPsdPropertyBlendMode, sizeof(blend), 0, &blend);
    }
    ComPtr<IPixvertImage2> image;
    // The picture is requested even when the layer's information was refused, so that path is
    // exercised too.
    format->LoadLayer4(name, layer, pixvert::PF_RGBA32, image.put(), nullptr);
  }
  return 0;
}
