// The PNG translator over arbitrary bytes: probe, file information and loads as 24-bit and
// 32-bit pictures, all through a memory stream.
#include <cstddef>
#include <cstdint>

#include "core/image/pix_image.h"
#include "core/streams/memory_stream.h"
#include "formats/png/png_format.h"

namespace {

using pixvert::ComPtr;

template <class Interface, class Object>
ComPtr<Interface> make(REFIID iid) {
  HRESULT hr = S_OK;
  auto* object = new Object(nullptr, &hr);
  ComPtr<Interface> held;
  if (FAILED(object->NonDelegatingQueryInterface(iid, held.put_void()))) delete object;
  return held;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto stream = make<IPixvertMemoryStream, pixvert::MemoryStream>(IID_IPixvertMemoryStream);
  auto format = make<IPixvertFormat4, pixvert::PngFormat>(IID_IPixvertFormat4);
  if (!stream || !format) return 0;
  stream->SetBuffer(const_cast<std::uint8_t*>(data), static_cast<DWORD>(size), static_cast<DWORD>(size));
  format->SetStream(stream.get());
  const char* name = "fuzz.png";
  format->Open(name);
  BITMAPINFOHEADER header{};
  DWORD pixelFormat = 0;
  format->GetInfo(name, &header, &pixelFormat);
  for (DWORD requested : {pixvert::PF_RGB24, pixvert::PF_RGBA32}) {
    ComPtr<IPixvertImage2> image;
    format->Load4(name, requested, image.put(), nullptr);
  }
  return 0;
}
