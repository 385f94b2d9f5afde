// Persistent objects in streams: a class identifier, then the object's own stream form.
#include "storage/com_ref.h"
#include "win/com.h"
#include "win/storage.h"

using norv::platform::storage::ComRef;

HRESULT OleSaveToStream(IPersistStream* pPStm, IStream* pStm) {
  if (pPStm == nullptr) return OLE_E_BLANK;
  if (pStm == nullptr) return E_INVALIDARG;
  CLSID clsid{};
  HRESULT hr = pPStm->GetClassID(&clsid);
  if (SUCCEEDED(hr)) hr = WriteClassStm(pStm, clsid);
  if (SUCCEEDED(hr)) hr = pPStm->Save(pStm, TRUE);
  return hr;
}

HRESULT OleLoadFromStream(IStream* pStm, REFIID iidInterface, void** ppvObj) {
  if (ppvObj == nullptr) return E_POINTER;
  *ppvObj = nullptr;
  if (pStm == nullptr) return E_INVALIDARG;
  CLSID clsid{};
  HRESULT hr = ReadClassStm(pStm, &clsid);
  if (FAILED(hr)) return hr;
  ComRef<IUnknown> object;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, iidInterface, reinterpret_cast<void**>(object.put()));
  if (FAILED(hr)) return hr;
  ComRef<IPersistStream> persist;
  hr = object->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(persist.put()));
  if (SUCCEEDED(hr)) hr = persist->Load(pStm);
  if (FAILED(hr)) return hr;
  // The reference CoCreateInstance returned is the one asked for by iidInterface.
  *ppvObj = object.detach();
  return S_OK;
}
