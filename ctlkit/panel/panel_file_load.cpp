// Reading a panel from a storage over the panel and the children the host made, in the file's
// order. The file never makes or drops children: the first stored place goes to the first
// child, and so on. Files come from anywhere: every count and size is bounded by the bytes
// present, and an element that cannot be read is left out.
#include <algorithm>
#include <cstring>

#include "ctlkit/classes.h"
#include "ctlkit/com_ref.h"
#include "ctlkit/control_attributes.h"
#include "ctlkit/panel_file.h"
#include "panel/norv_panel.h"
#include "panel/panel_streams.h"
#include "pictures/picture_dib.h"
#include "pixvert/ids.h"
#include "streams/stream_io.h"
#include "win/user.h"

namespace ctlkit {
namespace {

std::optional<std::uint32_t> ReadMask(IStream* stream) {
  std::array<BYTE, 4> bytes{};
  if (ReadAll(stream, bytes.data(), 4) != S_OK) return std::nullopt;
  return FromLittleEndian32(bytes.data());
}

HRESULT LoadRegion(IStream* stream, INorvRegion** region) {
  return LoadPersisted(stream, CLSID_NorvRegion, IID_INorvRegion, reinterpret_cast<void**>(region));
}

// A 24-bit copy of a BMP picture held by a stream.
std::unique_ptr<Dib> ReadBmp24(IStream* stream) {
  Dib read;
  if (read.ReadBMPStream(stream) != 0) return nullptr;
  return read.CreateConverted24();
}

// A picture object of the picture library holding the bitmap's pixels at 24 bits.
IPixvertImage* PictureOf(const Dib& bitmap) {
  ComRef<IPixvertImage> picture;
  if (FAILED(CreateObjectByClass(CLSID_PixImage, IID_IPixvertImage, picture.put_void())) || !picture) return nullptr;
  SNorvBitMap* map = nullptr;
  if (FAILED(picture->Create(bitmap.GetWidth(), bitmap.Rows(), kBitmapRgb24)) ||
      FAILED(picture->GetSNorvBitMap(&map)) || map == nullptr || map->header == nullptr || map->bits == nullptr) {
    return nullptr;
  }
  // The whole picture, however large.
  PictureDib target(*map);
  target.dib().CopyFrom(bitmap, 0, 0, 0, 0, bitmap.GetWidth(), bitmap.Rows());
  return picture.release();
}

}  // namespace

HRESULT NorvPanel::LoadChildPanelSize(IStorage* storage) {
  ComRef<IStream> stream;
  HRESULT hr = OpenStreamIn(storage, kChildPanelPropertiesStream, &stream);
  if (FAILED(hr)) return hr;
  ChildPanelProperties record{};
  const ULONG came = ReadUpTo(stream.get(), reinterpret_cast<BYTE*>(&record), sizeof record);
  if (came < 8 || record.kind != 0) return E_FAIL;
  // Only the size is taken; what a longer record carries besides is not sized by its count.
  if (record.byteCount < 8 || came < sizeof record) return S_OK;
  const SIZE size{record.width, record.height};
  return NorvControlImpl::SetSize(kSizePreferred, &size);
}

HRESULT NorvPanel::LoadProperties(IStorage* storage) {
  ComRef<IStream> stream;
  const HRESULT hr = OpenStreamIn(storage, kPanelPropertiesStream, &stream);
  if (FAILED(hr)) return hr;
  PanelProperties read{};
  ReadUpTo(stream.get(), reinterpret_cast<BYTE*>(&read), sizeof read);
  // The looks' arrays hold 32.
  read.cutoutCount = std::clamp(read.cutoutCount, std::int32_t{0}, kMaxLooks);
  properties_ = read;
  return S_OK;
}

void NorvPanel::ClearLooks() {
  for (long look = 0; look < kMaxLooks; ++look) SetLookRegion(look, nullptr);
}

void NorvPanel::LoadRegions(IStorage* storage) {
  ComRef<IStream> stream;
  if (SUCCEEDED(OpenStreamIn(storage, kOldRegionStream, &stream))) {
    ClearLooks();
    ComRef<INorvRegion> region;
    if (SUCCEEDED(LoadRegion(stream.get(), region.put()))) SetLookRegion(0, region.get());
  } else if (SUCCEEDED(OpenStreamIn(storage, kLookRegionsStream, &stream))) {
    const std::uint32_t mask = ReadMask(stream.get()).value_or(0);
    // A region that cannot be read ends the stream; the looks after it keep their shapes.
    bool readable = true;
    for (long look = 0; look < kMaxLooks; ++look) {
      if ((mask & (1u << look)) == 0) {
        SetLookRegion(look, nullptr);
        continue;
      }
      ComRef<INorvRegion> region;
      if (readable && SUCCEEDED(LoadRegion(stream.get(), region.put()))) {
        SetLookRegion(look, region.get());
      } else {
        readable = false;
      }
    }
  } else {
    ClearLooks();
  }
  ApplyPanelRegion();
}

void NorvPanel::LoadColourSource(IStorage* storage) {
  ComRef<IStream> stream;
  if (FAILED(OpenStreamIn(storage, kColourSourceStream, &stream))) return;
  std::unique_ptr<Dib> source = ReadBmp24(stream.get());
  if (source == nullptr) return;
  if (properties_.colourSourceWidth <= 0 || properties_.colourSourceHeight <= 0) {
    properties_.colourSourceWidth = source->GetWidth();
    properties_.colourSourceHeight = source->Rows();
  }
  colour_source_ = std::move(source);
}

void NorvPanel::LoadBackground(IStorage* storage) {
  SetBackgroundBitmap(nullptr);
  for (auto& cutouts : cutouts_) cutouts.reset();
  ComRef<IStream> stream;
  if (FAILED(OpenStreamIn(storage, kBackgroundStream, &stream))) return;
  std::array<BYTE, 2> start{};
  const bool bmp = ReadUpTo(stream.get(), start.data(), 2) == 2 && start[1] == 'M';
  if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr))) return;
  if (bmp) {
    if (std::unique_ptr<Dib> bitmap = ReadBmp24(stream.get())) background_picture_ = PictureOf(*bitmap);
    return;
  }
  ComRef<INorvBitmap> bitmap;
  if (SUCCEEDED(LoadPersisted(stream.get(), CLSID_NorvBitmap, IID_INorvBitmap, bitmap.put_void())))
    SetBackgroundBitmap(bitmap.get());
}

void NorvPanel::LoadCutouts(IStorage* storage) {
  ComRef<IStream> stream;
  if ((background_picture_ == nullptr && background_bitmap_ == nullptr) ||
      FAILED(OpenStreamIn(storage, kCutoutsStream, &stream))) {
    return;
  }
  const std::uint32_t mask = ReadMask(stream.get()).value_or(0);
  for (long look = 0; look < properties_.cutoutCount; ++look) {
    if ((mask & (1u << look)) == 0) continue;
    auto cutouts = std::make_unique<RectList>();
    // The lists follow one another: one that cannot be read leaves the rest unreadable.
    if (FAILED(cutouts->Load(stream.get()))) return;
    cutouts_[std::size_t(look)] = std::move(cutouts);
  }
}

void NorvPanel::LoadStrings(IStorage* storage) {
  ComRef<IStream> stream;
  if (strings_loaded_ || strings_ == nullptr || FAILED(OpenStreamIn(storage, kPanelStringsStream, &stream))) return;
  strings_->Load(stream.get());
}

HRESULT NorvPanel::LoadChildren(IStorage* storage, HRESULT result) {
  for (std::size_t i = 0; i < children_.size() && SUCCEEDED(result); ++i) {
    PanelEntry& entry = *children_[i];
    ComRef<IStorage> child;
    result = OpenStorageIn(storage, ChildStorageName(i).c_str(), &child);
    if (FAILED(result)) break;
    result = LoadPanelPosition(child.get(), &entry.position);
    entry.control->Load(child.get());
  }
  return result;
}

void NorvPanel::TextsFromStrings() {
  if (strings_ == nullptr) return;
  for (const auto& entry : children_) {
    std::int32_t id = 0;
    char text[80];
    if (FAILED(entry->control->GetAttribute(kAttrStringId, &id)) || id == 0) continue;
    if (strings_->GetString(DWORD(id), text, sizeof text) == S_OK)
      entry->control->SetAttribute(kAttrText, reinterpret_cast<LONG_PTR>(text));
  }
}

HRESULT NorvPanel::Load(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  const bool child_panel = parent_panel() != nullptr;
  bool content_from_own_file = false;
  if (child_panel && panel_file_ && !loading_own_file_) {
    const std::string own = *panel_file_;
    loading_own_file_ = true;
    content_from_own_file = SUCCEEDED(LoadFromFile(own.c_str()));
    loading_own_file_ = false;
  }
  HRESULT size = S_OK;
  if (child_panel) size = LoadChildPanelSize(storage);
  if (content_from_own_file) return size;

  HRESULT result = LoadProperties(storage);
  LoadRegions(storage);
  LoadColourSource(storage);
  LoadBackground(storage);
  LoadCutouts(storage);
  pictures_.LoadNamedPictures(storage);
  pictures_.LoadSequences(storage);
  LoadStrings(storage);
  result = LoadChildren(storage, result);
  TextsFromStrings();

  Layout();
  if (child_panel) {
    Invalidate(nullptr, FALSE);
  } else if (HWND hwnd = host(); hwnd != nullptr) {
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  return result;
}

}  // namespace ctlkit
