// Layers: a plain translator has one layer, the picture itself.
#include "pixvert/core/format_base/format_base.h"

namespace pixvert {

// The layer calls without a 4 check their pointers and hand over to the versions with one. A
// translator with real layers therefore overrides the 4 versions, and older clients get the same
// behaviour.
HRESULT FormatBase::GetLayerCount(const char* name, LONG* count) {
  if (name == nullptr || count == nullptr) return E_INVALIDARG;
  return GetLayerCount4(name, count);
}

HRESULT FormatBase::GetLayerInfo(const char* name, LONG layer, BITMAPINFOHEADER* header,
                                 DWORD* pixelFormat) {
  if (name == nullptr || header == nullptr || pixelFormat == nullptr) return E_INVALIDARG;
  return GetLayerInfo4(name, layer, header, pixelFormat);
}

HRESULT FormatBase::LoadLayer(const char* name, LONG layer, DWORD pixelFormat,
                              IPixvertImage** image, IFotrixProgress* progress) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  ComPtr<IPixvertImage2> loaded;
  const HRESULT hr = LoadLayer4(name, layer, pixelFormat, loaded.put(), progress);
  // Load stops at any code but S_OK; here S_FALSE goes on, provided an image came back.
  if (FAILED(hr)) return hr;
  if (!loaded) return E_FAIL;
  // The caller receives its own reference through QueryInterface, since the local pointer gives up
  // its reference on return.
  return loaded->QueryInterface(IID_IPixvertImage, reinterpret_cast<void**>(image));
}

HRESULT FormatBase::GetLayerProperty(LONG, LONG, LONG, void* buffer) {
  return buffer == nullptr ? E_INVALIDARG : E_NOTIMPL;
}

HRESULT FormatBase::SetLayerProperty(LONG, LONG, const void* buffer) {
  return buffer == nullptr ? E_INVALIDARG : E_NOTIMPL;
}

HRESULT FormatBase::HasLayers() { return S_FALSE; }

HRESULT FormatBase::BeginLayerSave(const char* name, LONG a, LONG b) {
  if (name == nullptr) return E_INVALIDARG;
  return BeginLayerSave4(name, a, b);
}

HRESULT FormatBase::SaveLayer(IPixvertImage* image, LONG a) {
  if (image == nullptr) return E_INVALIDARG;
  ComPtr<IPixvertImage2> picture;
  // SaveLayer4 takes only the newer interface, so an image without it fails here with the
  // QueryInterface error.
  const HRESULT hr = image->QueryInterface(IID_IPixvertImage2, picture.put_void());
  if (FAILED(hr)) return hr;
  return SaveLayer4(picture.get(), a);
}

HRESULT FormatBase::EndLayerSave(IPixvertImage* image, LONG a) {
  if (image == nullptr) return E_INVALIDARG;
  ComPtr<IPixvertImage2> picture;
  const HRESULT hr = image->QueryInterface(IID_IPixvertImage2, picture.put_void());
  if (FAILED(hr)) return hr;
  return EndLayerSave4(picture.get(), a);
}

HRESULT FormatBase::GetLayerCount4(const char* name, LONG* count) {
  if (name == nullptr || count == nullptr) return E_INVALIDARG;
  *count = 1;
  return S_OK;
}

HRESULT FormatBase::GetLayerInfo4(const char* name, LONG layer, BITMAPINFOHEADER* header,
                                  DWORD* pixelFormat) {
  // Layer 0 is the picture, described by GetInfo. Any other number, such as 1 or -1, fails before
  // the outputs are touched.
  if (layer != 0) return E_FAIL;
  return GetInfo(name, header, pixelFormat);
}

HRESULT FormatBase::LoadLayer4(const char* name, LONG layer, DWORD pixelFormat,
                               IPixvertImage2** image, IFotrixProgress* progress) {
  if (image == nullptr) return E_INVALIDARG;
  if (layer != 0) return E_FAIL;
  // Going through Load4 means that the name of an active sequence loads its current frame here as
  // well.
  return Load4(name, pixelFormat, image, progress);
}

// Saving layers stays unsupported until a translator overrides this and the two methods below; a
// null argument is still told apart as E_INVALIDARG.
HRESULT FormatBase::BeginLayerSave4(const char* name, LONG, LONG) {
  return name == nullptr ? E_INVALIDARG : E_NOTIMPL;
}
HRESULT FormatBase::SaveLayer4(IPixvertImage2* image, LONG) {
  return image == nullptr ? E_INVALIDARG : E_NOTIMPL;
}
HRESULT FormatBase::EndLayerSave4(IPixvertImage2* image, LONG) {
  return image == nullptr ? E_INVALIDARG : E_NOTIMPL;
}

}  // namespace pixvert
