// One reference on a COM object, given back when the holder goes (the layer's norv::ComRef); and
// the storage elements the library's files are made of, created and opened in the modes every
// panel file uses.
#pragma once

#include <cstdint>

#include "norv/com_ref.h"
#include "win/storage.h"
#include "win/unknown.h"

namespace ctlkit {

using norv::ComRef;

// Elements are created replacing one of the same name, and opened for reading only.
inline constexpr DWORD kElementCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
inline constexpr DWORD kElementOpenMode = STGM_READ | STGM_SHARE_EXCLUSIVE;

// A storage that answers success without an element is treated as one that failed.
inline HRESULT CreateStreamIn(IStorage* storage, const OLECHAR* name, ComRef<IStream>* out) {
  const HRESULT hr = storage->CreateStream(name, kElementCreateMode, 0, 0, out->put());
  if (SUCCEEDED(hr) && !*out) return E_FAIL;
  if (FAILED(hr)) out->reset();
  return hr;
}

inline HRESULT OpenStreamIn(IStorage* storage, const OLECHAR* name, ComRef<IStream>* out) {
  const HRESULT hr = storage->OpenStream(name, nullptr, kElementOpenMode, 0, out->put());
  if (SUCCEEDED(hr) && !*out) return E_FAIL;
  if (FAILED(hr)) out->reset();
  return hr;
}

inline HRESULT CreateStorageIn(IStorage* storage, const OLECHAR* name, ComRef<IStorage>* out) {
  const HRESULT hr = storage->CreateStorage(name, kElementCreateMode, 0, 0, out->put());
  if (SUCCEEDED(hr) && !*out) return E_FAIL;
  if (FAILED(hr)) out->reset();
  return hr;
}

inline HRESULT OpenStorageIn(IStorage* storage, const OLECHAR* name, ComRef<IStorage>* out) {
  const HRESULT hr = storage->OpenStorage(name, nullptr, kElementOpenMode, nullptr, 0, out->put());
  if (SUCCEEDED(hr) && !*out) return E_FAIL;
  if (FAILED(hr)) out->reset();
  return hr;
}

// The stream's size in bytes, leaving it at its start; false when it cannot be had.
inline bool StreamSize(IStream* stream, std::uint64_t* size) {
  ULARGE_INTEGER end{};
  if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, &end))) return false;
  if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr))) return false;
  *size = end.QuadPart;
  return true;
}

}  // namespace ctlkit
