/*
 * Runs the life of a raster object: creation, interface lookup, reference counting and
 * destruction, along with the interface methods that do no work. Create takes one use of the
 * shared blend table before it constructs the object, and the destructor gives that use back. The
 * count of references starts at zero, the QueryInterface inside Create raises it to one, and the
 * Release that brings it back to zero deletes the object. ServerObjectCount rises and falls with
 * construction and destruction.
 */
#include "zxr_raster.h"

#include <new>

#include "zxr/kernels/shared_tables.h"
#include "zxr/server_frame.h"

namespace zxr {

// The out pointer must not be null, as it is cleared before anything can fail; a failed call
// therefore leaves null behind.
HRESULT ZxrRaster::Create(REFIID iid, void** out) {
  *out = nullptr;
  const BlendTable* table = acquire_blend_table();
  if (table == nullptr) return E_OUTOFMEMORY;  // the compositing kernels cannot work without it
  auto* raster = new (std::nothrow) ZxrRaster(table);
  if (raster == nullptr) {
    // No object exists yet, so no destructor will give the table use back and it has to be done by
    // hand.
    release_blend_table();
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = raster->QueryInterface(iid, out);
  // When the interface is refused the count is still zero and there is no reference to release, so
  // the object is deleted directly. Its destructor returns the table use, which must not be
  // released a second time here.
  if (hr != S_OK) delete raster;
  return hr;
}

ZxrRaster::ZxrRaster(const BlendTable* table) : table_(table) { ++ServerObjectCount; }

ZxrRaster::~ZxrRaster() {
  release_blend_table();
  --ServerObjectCount;
}

HRESULT ZxrRaster::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // Both identifiers yield the same pointer, which keeps the COM rule that an object has a single
  // IUnknown identity.
  if (riid == IID_IUnknown || riid == IID_IZXR) {
    *ppv = static_cast<IZXR*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG ZxrRaster::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG ZxrRaster::Release() {
  // The new count is kept in a local because refs_ is gone after the delete. The decrement is
  // atomic, so just one caller sees it reach zero.
  const LONG left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT ZxrRaster::Initialize() { return 0; }
// -1 is negative, so FAILED() takes it as an error. Among the Unsupported methods, number 44 is
// the exception and reports success.
HRESULT ZxrRaster::Unsupported35(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) { return -1; }
HRESULT ZxrRaster::Unsupported36(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) { return -1; }
HRESULT ZxrRaster::Unsupported44(LONG_PTR, LONG_PTR, LONG_PTR) { return 0; }
HRESULT ZxrRaster::Unsupported92(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) { return -1; }
HRESULT ZxrRaster::Unsupported100(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) {
  return -1;
}
HRESULT ZxrRaster::DrawNothingElement(LONG_PTR, LONG_PTR, LONG_PTR, float, float) { return E_NOTIMPL; }

}  // namespace zxr
