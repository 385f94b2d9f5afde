// The body shared by the fuzz targets of translators that take any file they load back out:
// the header report, a load in the file's own format and in 24-bit, and a save of what loaded,
// all through memory streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pixvert/core/streams/memory_stream.h"
#include "win/com.h"

namespace fuzz {

using pixvert::ComPtr;
using CreateFunction = ComUtilsObject* (*)(IUnknown*, HRESULT*);

template <class Interface>
ComPtr<Interface> make(CreateFunction create, REFIID iid) {
  HRESULT hr = S_OK;
  ComUtilsObject* object = create(nullptr, &hr);
  ComPtr<Interface> result;
  if (object != nullptr && FAILED(object->NonDelegatingQueryInterface(iid, result.put_void())))
    delete object;
  return result;
}

inline int translator_round_trip(const std::uint8_t* data, std::size_t size, CreateFunction createFormat,
                                 const std::string& extension) {
  static const bool initialised = SUCCEEDED(CoInitialize(nullptr));
  (void)initialised;
  std::vector<std::uint8_t> bytes(data, data + size);
  bytes.push_back(0);  // a buffer of at least one byte, the size still the input's
  auto input = make<IPixvertMemoryStream>(pixvert::MemoryStream::CreateObject, IID_IPixvertMemoryStream);
  auto format = make<IPixvertFormat>(createFormat, IID_IPixvertFormat4);
  if (!input || !format) return 0;
  const std::string inputName = "input." + extension;
  input->SetBuffer(bytes.data(), static_cast<DWORD>(bytes.size()), static_cast<DWORD>(size));
  format->SetStream(input.get());
  format->Open(inputName.c_str());
  BITMAPINFOHEADER header{};
  DWORD pixelFormat = 0;
  if (format->GetInfo(inputName.c_str(), &header, &pixelFormat) != S_OK) return 0;
  ComPtr<IPixvertImage> picture;
  if (format->Load4(inputName.c_str(), pixelFormat, picture.put(), nullptr) != S_OK) return 0;
  ComPtr<IPixvertImage> rgb;
  format->Load4(inputName.c_str(), pixvert::PF_RGB24, rgb.put(), nullptr);
  auto output = make<IPixvertMemoryStream>(pixvert::MemoryStream::CreateObject, IID_IPixvertMemoryStream);
  if (!output) return 0;
  format->SetStream(output.get());
  format->Save4(("output." + extension).c_str(), picture.get(), 0);
  return 0;
}

}  // namespace fuzz
