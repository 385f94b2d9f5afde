// Pictures and objects in the panel file's streams.
#include "panel/panel_streams.h"

#include <cstdio>

#include "ctlkit/classes.h"
#include "ctlkit/com_ref.h"
#include "pictures/picture_dib.h"

namespace ctlkit {

// Writes bitmaps and persistent objects to storage streams, reads the objects back and names
// numbered streams. LoadPersisted mirrors SavePersisted: the class identifier comes first, then
// the object's own data, so both must keep that order. Failures come back as result codes, and
// ComRef drops the interim references on every path.
std::u16string NumberedStreamName(std::size_t k) {
  char digits[24];
  // Four digits is a minimum width: 12 gives "0012", while 12345 keeps all five digits.
  std::snprintf(digits, sizeof digits, "%04zu", k);
  return std::u16string(digits, digits + std::char_traits<char>::length(digits));
}

HRESULT WriteBmp(IStream* stream, const Dib& bitmap) {
  if (bitmap.IsEmpty()) return E_FAIL;
  return bitmap.WriteBMPStream(stream) == 0 ? S_OK : STG_E_WRITEFAULT;
}

HRESULT WritePictureBmp(IStream* stream, IPixvertImage* picture) {
  SNorvBitMap* map = nullptr;
  if (picture == nullptr || FAILED(picture->GetSNorvBitMap(&map)) || map == nullptr || map->header == nullptr ||
      map->bits == nullptr) {
    return E_FAIL;
  }
  const PictureDib wrapped(*map);
  return WriteBmp(stream, wrapped.dib());
}

HRESULT SavePersisted(IStream* stream, IUnknown* object) {
  if (object == nullptr) return E_INVALIDARG;
  ComRef<IPersistStream> persist;
  HRESULT hr = object->QueryInterface(IID_IPersistStream, persist.put_void());
  if (FAILED(hr)) return hr;
  if (!persist) return E_NOINTERFACE;
  return OleSaveToStream(persist.get(), stream);
}

HRESULT LoadPersisted(IStream* stream, REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  CLSID stored{};
  HRESULT hr = ReadClassStm(stream, &stored);
  if (FAILED(hr)) return hr;
  // The check comes before creation, so a stream of another class makes no object.
  if (stored != clsid) return E_FAIL;
  ComRef<IUnknown> object;
  hr = CreateObjectByClass(clsid, IID_IUnknown, object.put_void());
  if (FAILED(hr)) return hr;
  ComRef<IPersistStream> persist;
  hr = object->QueryInterface(IID_IPersistStream, persist.put_void());
  if (SUCCEEDED(hr) && !persist) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = persist->Load(stream);
  // The caller's interface is asked for only after loading succeeded, so a half-loaded object is
  // never handed out.
  if (SUCCEEDED(hr)) hr = object->QueryInterface(iid, out);
  return hr;
}

}  // namespace ctlkit
