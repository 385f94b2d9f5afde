/*
 * Runs the life of a drawing object: references are counted atomically, the last Release deletes
 * it, and the destructor gives back the bound surface and lowers the server object count raised at
 * construction.
 */
#include "draw/draw_surface_object.h"

#include <new>

#include "zxr/server_frame.h"

namespace binsrv {

IUnknown* DrawSurface::Make() { return new (std::nothrow) DrawSurface(); }

DrawSurface::DrawSurface() { ++zxr::ServerObjectCount; }

DrawSurface::~DrawSurface() {
  if (surface_ != nullptr) surface_->Release();
  --zxr::ServerObjectCount;
}

HRESULT DrawSurface::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDrawSurface) {
    *out = static_cast<IDrawSurface*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG DrawSurface::AddRef() { return ++refs_; }

ULONG DrawSurface::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT DrawSurface::Initialize(IBitmapSurface* surface) {
  if (surface == nullptr) return E_FAIL;
  // Taking the new reference before dropping the old one keeps the surface alive when the one
  // already bound is passed again.
  surface->AddRef();
  if (surface_ != nullptr) surface_->Release();
  surface_ = surface;
  return surface_->GetPixelSize(&pixelSize_);
}

}  // namespace binsrv
