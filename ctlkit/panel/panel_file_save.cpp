// Writing a panel into a storage, element by element in the file's order. Everything that can
// be written is written; the first failure is answered, so a design tool is never told a panel
// was saved while a picture or a control's streams are missing. Elements the panel no longer
// has are removed from the storage.
#include <algorithm>

#include "ctlkit/com_ref.h"
#include "ctlkit/control_attributes.h"
#include "ctlkit/panel_file.h"
#include "panel/norv_panel.h"
#include "panel/panel_streams.h"
#include "streams/stream_io.h"

namespace ctlkit {
namespace {

class FirstFailure {
 public:
  void Note(HRESULT hr) {
    if (SUCCEEDED(first_) && FAILED(hr)) first_ = hr;
  }
  HRESULT result() const { return first_; }

 private:
  HRESULT first_ = S_OK;
};

HRESULT WriteMask(IStream* stream, std::uint32_t mask) { return WriteExact(stream, LittleEndian32(mask).data(), 4); }

}  // namespace

HRESULT NorvPanel::SaveChildPanelSize(IStorage* storage) {
  SIZE size{};
  NorvControlImpl::GetSize(kSizePreferred, &size);
  const ChildPanelProperties record{0, 8, std::int32_t(size.cx), std::int32_t(size.cy)};
  ComRef<IStream> stream;
  const HRESULT hr = CreateStreamIn(storage, kChildPanelPropertiesStream, &stream);
  return FAILED(hr) ? hr : WriteExact(stream.get(), &record, sizeof record);
}

HRESULT NorvPanel::SaveLooks(IStorage* storage) {
  FirstFailure result;
  std::uint32_t mask = 0;
  for (long look = 0; look < kMaxLooks; ++look)
    if (regions_[std::size_t(look)] != nullptr) mask |= 1u << look;
  // The older single shape is never written, and must not shadow the looks' shapes.
  storage->DestroyElement(kOldRegionStream);
  if (mask == 0) {
    storage->DestroyElement(kLookRegionsStream);
  } else {
    ComRef<IStream> stream;
    HRESULT hr = CreateStreamIn(storage, kLookRegionsStream, &stream);
    if (SUCCEEDED(hr)) hr = WriteMask(stream.get(), mask);
    for (long look = 0; look < kMaxLooks && SUCCEEDED(hr); ++look)
      if (mask & (1u << look)) hr = SavePersisted(stream.get(), regions_[std::size_t(look)]);
    result.Note(hr);
  }
  if (colour_source_ != nullptr) {
    ComRef<IStream> stream;
    HRESULT hr = CreateStreamIn(storage, kColourSourceStream, &stream);
    if (SUCCEEDED(hr)) hr = WriteBmp(stream.get(), *colour_source_);
    result.Note(hr);
  } else {
    storage->DestroyElement(kColourSourceStream);
  }
  return result.result();
}

HRESULT NorvPanel::SaveBackground(IStorage* storage) {
  if (background_bitmap_ == nullptr && background_picture_ == nullptr) {
    storage->DestroyElement(kCutoutsStream);
    storage->DestroyElement(kBackgroundStream);
    return S_OK;
  }
  FirstFailure result;
  {
    ComRef<IStream> stream;
    HRESULT hr = CreateStreamIn(storage, kBackgroundStream, &stream);
    if (SUCCEEDED(hr)) {
      hr = background_bitmap_ != nullptr ? SavePersisted(stream.get(), background_bitmap_)
                                         : WritePictureBmp(stream.get(), background_picture_);
    }
    result.Note(hr);
  }
  const long looks = std::clamp<long>(properties_.cutoutCount, 0, kMaxLooks);
  std::uint32_t mask = 0;
  for (long look = 0; look < looks; ++look)
    if (cutouts_[std::size_t(look)] != nullptr) mask |= 1u << look;
  if (mask == 0) {
    storage->DestroyElement(kCutoutsStream);
    return result.result();
  }
  ComRef<IStream> stream;
  HRESULT hr = CreateStreamIn(storage, kCutoutsStream, &stream);
  if (SUCCEEDED(hr)) hr = WriteMask(stream.get(), mask);
  for (long look = 0; look < looks && SUCCEEDED(hr); ++look)
    if (mask & (1u << look)) hr = cutouts_[std::size_t(look)]->Save(stream.get());
  result.Note(hr);
  return result.result();
}

HRESULT NorvPanel::SaveChildren(IStorage* storage, HRESULT* first_failure) {
  for (std::size_t i = 0; i < children_.size(); ++i) {
    const PanelEntry& entry = *children_[i];
    ComRef<IStorage> child;
    HRESULT hr = CreateStorageIn(storage, ChildStorageName(i).c_str(), &child);
    if (SUCCEEDED(hr)) hr = SavePanelPosition(child.get(), entry.position);
    // Without its place the child could not be matched again: the children end here.
    if (FAILED(hr)) return hr;
    const HRESULT saved = entry.control->Save(child.get());
    if (SUCCEEDED(*first_failure) && FAILED(saved)) *first_failure = saved;
  }
  return S_OK;
}

HRESULT NorvPanel::Save(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  FirstFailure result;
  const bool child_panel = parent_panel() != nullptr;
  bool content_in_own_file = false;
  if (child_panel && panel_file_ && !saving_own_file_) {
    const std::string own = *panel_file_;
    saving_own_file_ = true;
    const HRESULT hr = SaveToFile(own.c_str());
    saving_own_file_ = false;
    // When its own file cannot be written, the whole content goes into the parent's storage
    // instead, so nothing is lost.
    content_in_own_file = SUCCEEDED(hr);
  }
  if (child_panel) result.Note(SaveChildPanelSize(storage));
  if (content_in_own_file) return result.result();

  {
    ComRef<IStream> stream;
    HRESULT hr = CreateStreamIn(storage, kPanelPropertiesStream, &stream);
    if (SUCCEEDED(hr)) hr = WriteExact(stream.get(), &properties_, sizeof properties_);
    result.Note(hr);
  }
  result.Note(SaveLooks(storage));
  result.Note(SaveBackground(storage));
  result.Note(pictures_.SaveNamedPictures(storage));
  result.Note(pictures_.SaveSequences(storage));
  {
    ComRef<IStream> stream;
    HRESULT hr = CreateStreamIn(storage, kPanelStringsStream, &stream);
    if (SUCCEEDED(hr)) hr = strings_ != nullptr ? strings_->Save(stream.get()) : E_FAIL;
    result.Note(hr);
  }
  HRESULT controls = S_OK;
  result.Note(SaveChildren(storage, &controls));
  result.Note(controls);
  return result.result();
}

}  // namespace ctlkit
