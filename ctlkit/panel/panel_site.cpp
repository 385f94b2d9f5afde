// What the panel answers before it keeps shared pictures and panel files: a store that holds no
// picture and no sequence and loads none, and a panel that is neither saved nor loaded.
#include "panel/norv_panel.h"

namespace ctlkit {

HRESULT NorvPanel::GetPicture(const char* name, IPixvertImage** picture, INorvBitmap** bitmap) {
  if (picture != nullptr) *picture = nullptr;
  if (bitmap != nullptr) *bitmap = nullptr;
  return name == nullptr ? E_INVALIDARG : E_FAIL;
}

HRESULT NorvPanel::AddRefPicture(const char* name) { return name == nullptr ? E_INVALIDARG : E_FAIL; }

HRESULT NorvPanel::ReleasePicture(const char* name) { return name == nullptr ? E_INVALIDARG : E_FAIL; }

HRESULT NorvPanel::ReloadPicture(const char* name) { return name == nullptr ? E_INVALIDARG : S_FALSE; }

HRESULT NorvPanel::GetSequence(const char* name, long, INorvBitmap** picture) {
  if (name == nullptr || picture == nullptr) return E_INVALIDARG;
  *picture = nullptr;
  return E_FAIL;
}

HRESULT NorvPanel::GetSequenceLength(const char* name, long*) { return name == nullptr ? E_INVALIDARG : E_FAIL; }

HRESULT NorvPanel::AddRefSequence(const char*) { return E_FAIL; }

HRESULT NorvPanel::ReleaseSequence(const char*) { return E_FAIL; }

HRESULT NorvPanel::ReloadSequence(const char*) { return E_FAIL; }

HRESULT NorvPanel::Save(IStorage*) { return E_NOTIMPL; }

HRESULT NorvPanel::Load(IStorage*) { return E_NOTIMPL; }

HRESULT NorvPanel::SetPanelPath(const char*) { return E_NOTIMPL; }

}  // namespace ctlkit
