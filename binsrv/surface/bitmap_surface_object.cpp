/*
 * Creates, counts and destroys the surface object. Make acquires the blend table before
 * construction and the destructor releases it, so blend_ stays held for the object's whole life. A
 * new object counts 0, so a caller must take a reference before any Release.
 */
#include "surface/bitmap_surface_object.h"

#include <new>

#include "frame/module_state.h"
#include "zxr/kernels/shared_tables.h"
#include "zxr/server_frame.h"

namespace binsrv {

IUnknown* BitmapSurface::Make() { return Make(mmx_flag() ? KernelTable::mmx : KernelTable::plain); }

BitmapSurface* BitmapSurface::Make(KernelTable table) {
  // The blend table is made with the first surface and freed with the last; a surface that
  // cannot have it is not made.
  const zxr::BlendTable* blend = zxr::acquire_blend_table();
  if (blend == nullptr) return nullptr;
  auto* surface = new (std::nothrow) BitmapSurface(table, blend);
  // No destructor runs when the allocation fails, so the table is given back here.
  if (surface == nullptr) zxr::release_blend_table();
  return surface;
}

BitmapSurface::BitmapSurface(KernelTable table, const zxr::BlendTable* blend) : table_(table), blend_(blend) {
  ++zxr::ServerObjectCount;
}

BitmapSurface::~BitmapSurface() {
  zxr::release_blend_table();
  --zxr::ServerObjectCount;
}

HRESULT BitmapSurface::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBitmapSurface) {
    *out = static_cast<IBitmapSurface*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG BitmapSurface::AddRef() { return ++refs_; }

ULONG BitmapSurface::Release() {
  // Kept in a local because refs_ no longer exists after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT BitmapSurface::GetPixelSize(LONG* size) {
  if (size == nullptr) return E_POINTER;
  *size = 3;
  return S_OK;
}

}  // namespace binsrv
