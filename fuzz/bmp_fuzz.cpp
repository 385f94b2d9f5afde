// The BMP translator over arbitrary bytes held in a memory stream: the header report, a load
// in the file's own format and in 24-bit, and a save of what loaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/streams/memory_stream.h"
#include "formats/bmp/bmp_format.h"
#include "win/com.h"

namespace {

using pixvert::ComPtr;

template <class Interface>
ComPtr<Interface> make(ComUtilsObject* (*create)(IUnknown*, HRESULT*), REFIID iid) {
  HRESULT hr = S_OK;
  ComUtilsObject* object = create(nullptr, &hr);
  ComPtr<Interface> result;
  if (object != nullptr && FAILED(object->NonDelegatingQueryInterface(iid, result.put_void())))
    delete object;
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = SUCCEEDED(CoInitialize(nullptr));
  (void)initialised;
  std::vector<std::uint8_t> bytes(data, data + size);
  bytes.push_back(0);  // a buffer of at least one byte, the size still the input's
  auto input = make<IPixvertMemoryStream>(pixvert::MemoryStream::CreateObject,
                                          IID_IPixvertMemoryStream);
  auto format = make<IPixvertFormat>(pixvert::BmpFormat::CreateObject, IID_IPixvertFormat4);
  if (!input || !format) return 0;
  input->SetBuffer(bytes.data(), static_cast<DWORD>(bytes.size()), static_cast<DWORD>(size));
  format->SetStream(input.get());
  format->Open("input.bmp");
  BITMAPINFOHEADER header{};
  DWORD pixelFormat = 0;
  if (format->GetInfo("input.bmp", &header, &pixelFormat) != S_OK) return 0;
  ComPtr<IPixvertImage> picture;
  if (format->Load4("input.bmp", pixelFormat, picture.put(), nullptr) != S_OK) return 0;
  ComPtr<IPixvertImage> rgb;
  format->Load4("input.bmp", pixvert::PF_RGB24, rgb.put(), nullptr);
  auto output = make<IPixvertMemoryStream>(pixvert::MemoryStream::CreateObject,
                                           IID_IPixvertMemoryStream);
  if (!output) return 0;
  format->SetStream(output.get());
  format->Save4("output.bmp", picture.get(), 0);
  return 0;
}
