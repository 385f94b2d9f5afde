// The panel's picture site: its controls' shared pictures and sequences by name, loaded on the
// first request and kept for the panel's life.
#include "panel/norv_panel.h"

namespace ctlkit {
namespace {

// Serves pictures and sequences by name out of the panel's one store, pictures_. A request looks
// the name up first and loads it only when it is missing, using the same name as key and as file
// or folder. Objects go out with a reference for the caller, while the use counts are kept apart
// from those references. A count that reaches 0 unloads nothing here.
template <class Object>
void HandOut(Object* object, Object** out) {
  if (out == nullptr) return;
  *out = object;
  if (object != nullptr) object->AddRef();
}

// One user fewer; never below 0, even when two releases meet.
HRESULT ReleaseUse(std::atomic<long>& uses) {
  long now = uses.load();
  do {
    if (now <= 0) return E_FAIL;
  } while (!uses.compare_exchange_weak(now, now - 1));
  return S_OK;
}

}  // namespace

PanelPictures::NamedPicture* NorvPanel::PictureOrLoad(const char* name) {
  if (PanelPictures::NamedPicture* entry = pictures_.FindPicture(name)) return entry;
  if (FAILED(pictures_.AddPictureFromFile(name, name))) return nullptr;
  // Loading answers only a result code, so the new entry is fetched by a second lookup.
  return pictures_.FindPicture(name);
}

HRESULT NorvPanel::GetPicture(const char* name, IPixvertImage** picture, INorvBitmap** bitmap) {
  // Both outs are cleared before any check, so a failure never leaves an old pointer in them.
  // Either may be null when the caller wants only the other.
  if (picture != nullptr) *picture = nullptr;
  if (bitmap != nullptr) *bitmap = nullptr;
  if (name == nullptr) return E_INVALIDARG;
  PanelPictures::NamedPicture* entry = PictureOrLoad(name);
  if (entry == nullptr) return E_FAIL;
  HandOut(entry->picture, picture);
  HandOut(entry->bitmap, bitmap);
  return S_OK;
}

HRESULT NorvPanel::AddRefPicture(const char* name) {
  if (name == nullptr) return E_INVALIDARG;
  PanelPictures::NamedPicture* entry = PictureOrLoad(name);
  if (entry == nullptr) return E_FAIL;
  // Counting a use loads the picture if needed, so it may come before the first GetPicture.
  ++entry->uses;
  return S_OK;
}

HRESULT NorvPanel::ReleasePicture(const char* name) {
  if (name == nullptr) return E_INVALIDARG;
  PanelPictures::NamedPicture* entry = pictures_.FindPicture(name);
  return entry != nullptr ? ReleaseUse(entry->uses) : E_FAIL;
}

HRESULT NorvPanel::ReloadPicture(const char* name) {
  if (name == nullptr) return E_INVALIDARG;
  PanelPictures::NamedPicture* entry = pictures_.FindPicture(name);
  // A picture not loaded yet has nothing to reload, and S_FALSE tells this apart from a failure.
  // The next request reads the file anyway.
  if (entry == nullptr) return S_FALSE;
  return pictures_.Reload(*entry);
}

HRESULT NorvPanel::GetSequence(const char* name, long index, INorvBitmap** picture) {
  if (name == nullptr || picture == nullptr) return E_INVALIDARG;
  *picture = nullptr;
  PanelPictures::Sequence* entry = pictures_.FindSequence(name);
  if (entry == nullptr && SUCCEEDED(pictures_.AddSequenceFromFolder(name))) entry = pictures_.FindSequence(name);
  if (entry == nullptr) return E_FAIL;
  return entry->sequence->GetAt(index, picture);
}

HRESULT NorvPanel::GetSequenceLength(const char* name, long* count) {
  if (name == nullptr) return E_INVALIDARG;
  PanelPictures::Sequence* entry = pictures_.FindSequence(name);
  if (entry == nullptr) {
    // Asking for item 0 is only a way to load the sequence, so the bitmap is released at once. Its
    // result is not checked, because the lookup that follows decides whether loading worked.
    INorvBitmap* first = nullptr;
    GetSequence(name, 0, &first);
    if (first != nullptr) first->Release();
    entry = pictures_.FindSequence(name);
  }
  if (entry == nullptr) return E_FAIL;
  if (count != nullptr) *count = entry->sequence->count();
  return S_OK;
}

HRESULT NorvPanel::AddRefSequence(const char* name) {
  PanelPictures::Sequence* entry = pictures_.FindSequence(name);
  // Unlike AddRefPicture this does not load: it fails until GetSequence or GetSequenceLength has
  // brought the sequence in.
  if (entry == nullptr) return E_FAIL;
  ++entry->uses;
  return S_OK;
}

HRESULT NorvPanel::ReleaseSequence(const char* name) {
  PanelPictures::Sequence* entry = pictures_.FindSequence(name);
  return entry != nullptr ? ReleaseUse(entry->uses) : E_FAIL;
}

HRESULT NorvPanel::ReloadSequence(const char* name) {
  PanelPictures::Sequence* entry = pictures_.FindSequence(name);
  if (entry == nullptr) return E_FAIL;
  return pictures_.ReloadSequence(*entry);
}

}  // namespace ctlkit
