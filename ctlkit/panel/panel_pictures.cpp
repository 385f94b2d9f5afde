// The panel's tables of named pictures and sequences: finding, loading on first use, reloading.
#include "panel/panel_pictures.h"

#include <new>

#include "control/face_cache.h"
#include "ctlkit/classes.h"
#include "ctlkit/com_ref.h"
#include "ctlkit/picture_file.h"
#include "win/crt.h"

namespace ctlkit {

// Takes over the references passed in without adding any; the destructor releases them.
PanelPictures::NamedPicture::NamedPicture(std::string entry_name, IPixvertImage* picture_object, INorvBitmap* compact)
    : name(std::move(entry_name)), picture(picture_object), bitmap(compact) {}

PanelPictures::NamedPicture::~NamedPicture() {
  if (picture != nullptr) picture->Release();
  if (bitmap != nullptr) bitmap->Release();
}

// The new picture is stored first and converted afterwards, so every early return leaves a usable
// entry holding the picture object.
void PanelPictures::NamedPicture::Replace(IPixvertImage* loaded) {
  // Faces drawn with the old picture are stale.
  BumpFaceEpoch();
  if (picture != nullptr) picture->Release();
  if (bitmap != nullptr) bitmap->Release();
  picture = loaded;
  bitmap = nullptr;
  SNorvBitMap* map = nullptr;
  if (FAILED(loaded->GetSNorvBitMap(&map)) || map == nullptr) return;
  ComRef<INorvBitmap> compact;
  if (FAILED(CreateObjectByClass(CLSID_NorvBitmap, IID_INorvBitmap, compact.put_void())) || !compact) return;
  // The conversion is tried only when the picture's pixel format shares a bit with the flags of
  // the fresh bitmap. On either failure the ComRef drops the bitmap and the picture object stays.
  if ((compact->GetFlags() & map->pixelFormat) == 0 || FAILED(compact->SetFromDib(loaded))) return;
  // The entry takes the bitmap's reference and only then gives up the picture, so just one of the
  // two remains set.
  bitmap = compact.release();
  picture->Release();
  picture = nullptr;
}

// Answers the first match in table order, so a later entry of the same name stays hidden behind
// it. Entries are held by pointer, so the result stays valid when the table grows.
PanelPictures::NamedPicture* PanelPictures::FindPicture(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const auto& entry : pictures_)
    if (_stricmp(entry->name.c_str(), name) == 0) return entry.get();
  return nullptr;
}

// Appends without looking for an existing entry of that name; PutPicture is the one that replaces.
HRESULT PanelPictures::AddPictureFromFile(const char* name, const char* file) {
  if (name == nullptr || file == nullptr) return E_INVALIDARG;
  IPixvertImage* loaded = LoadPictureFile(file, nullptr);
  if (loaded == nullptr) return E_FAIL;
  try {
    auto entry = std::make_unique<NamedPicture>(name, nullptr, nullptr);
    entry->Replace(loaded);
    pictures_.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT PanelPictures::PutPicture(const char* name, IPixvertImage* picture) {
  if (name == nullptr || picture == nullptr) return E_INVALIDARG;
  if (NamedPicture* known = FindPicture(name)) {
    // The reference is added before Replace releases the old picture, so handing in the very
    // object the entry already holds does not destroy it.
    picture->AddRef();
    known->Replace(picture);
    return S_OK;
  }
  try {
    auto entry = std::make_unique<NamedPicture>(name, nullptr, nullptr);
    // Added only once the entry exists, so a failed allocation above costs no reference. If
    // push_back throws, the entry's destructor gives it back.
    picture->AddRef();
    entry->Replace(picture);
    pictures_.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The entry's name serves as the file path. The entry object itself stays, and with it its user
// count.
HRESULT PanelPictures::Reload(NamedPicture& entry) {
  IPixvertImage* loaded = LoadPictureFile(entry.name.c_str(), nullptr);
  // The picture shown so far is better than none; the caller learns that nothing changed.
  if (loaded == nullptr) return E_FAIL;
  entry.Replace(loaded);
  return S_OK;
}

PanelPictures::Sequence* PanelPictures::FindSequence(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const auto& entry : sequences_)
    if (entry->sequence->NameIs(name) == S_OK) return entry.get();
  return nullptr;
}

HRESULT PanelPictures::AddSequenceFromFolder(const char* name, const char* folder) {
  try {
    HRESULT hr = E_FAIL;
    // The constructor reports through hr, so the frames are dropped on failure before the table is
    // touched.
    auto frames = std::make_unique<PictureSequence>(folder != nullptr ? folder : name, &hr, name);
    if (FAILED(hr)) return hr;
    sequences_.push_back(std::make_unique<Sequence>(std::move(frames)));
    BumpFaceEpoch();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Reloading B in A, B, C gives A, C, B whether or not it works. After success the passed entry is
// destroyed on return and its replacement starts with 0 users, so callers must look the sequence
// up again; after failure the same object is back in the table.
HRESULT PanelPictures::ReloadSequence(Sequence& entry) {
  BumpFaceEpoch();
  std::unique_ptr<Sequence> old;
  for (auto it = sequences_.begin(); it != sequences_.end(); ++it) {
    if (it->get() != &entry) continue;
    old = std::move(*it);
    sequences_.erase(it);
    // The erase invalidated the iterator, so the loop must not go on.
    break;
  }
  // The entry was not in this table; it was compared by address only.
  if (old == nullptr) return E_FAIL;
  const std::string name = old->sequence->name().value_or(std::string());
  const HRESULT hr = AddSequenceFromFolder(name.c_str());
  if (FAILED(hr)) {
    // The old frames stay in use, now last in the table.
    try {
      sequences_.push_back(std::move(old));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  return hr;
}

}  // namespace ctlkit
