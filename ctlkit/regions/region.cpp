// The region object: rectangles from a mask or a caller's block, region handles made from them,
// and the stream form panels keep their shapes in (the block, mask width and height, block size).
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ctlkit/region.h"
#include "pictures/picture_dib.h"
#include "streams/stream_io.h"

namespace ctlkit {
namespace {

// Headers and rectangles go to and from streams as they lie in memory.
static_assert(std::endian::native == std::endian::little);

std::atomic<NorvRegion::RegionMaker> s_region_maker{&ExtCreateRegion};

HRGN MakeRegion(const XFORM* transform, const RegionData& data) {
  const std::vector<BYTE> block = data.Block();
  return s_region_maker.load()(transform, DWORD(block.size()), reinterpret_cast<const RGNDATA*>(block.data()));
}


HRESULT WriteWord(IStream* stream, std::uint32_t value) {
  const auto bytes = LittleEndian32(value);
  return WriteExact(stream, bytes.data(), 4);
}

}  // namespace

NorvRegion::NorvRegion(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {}

ComUtilsObject* NorvRegion::CreateObject(IUnknown* outer, HRESULT* hr) {
  return new (std::nothrow) NorvRegion(outer, hr);
}

NorvRegion::RegionMaker NorvRegion::SetRegionMaker(RegionMaker maker) { return s_region_maker.exchange(maker); }

HRESULT NorvRegion::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvRegion) return ComUtilsGetInterface(static_cast<INorvRegion*>(this), ppv);
  if (iid == IID_IPersistStream) return ComUtilsGetInterface(static_cast<IPersistStream*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT NorvRegion::SetMask(const SNorvBitMap* mask) {
  if (mask == nullptr || mask->pixelFormat != 1) return E_INVALIDARG;
  if (mask->header == nullptr || mask->bits == nullptr) return S_OK;
  const PictureDib picture(*mask);
  std::optional<RegionData> scanned = RegionFromMask(picture.dib());
  if (!scanned) return S_OK;
  mask_width_ = mask->header->biWidth;
  mask_height_ = std::abs(mask->header->biHeight);
  data_ = std::move(scanned);
  dirty_ = true;
  return S_OK;
}

HRESULT NorvRegion::SetData(const RGNDATA* data) {
  // Only the 32-byte header places the rectangles where this object keeps them.
  if (data == nullptr || data->rdh.dwSize != sizeof(RGNDATAHEADER) || data->rdh.nCount > kMaxRegionRectangles) {
    return E_INVALIDARG;
  }
  try {
    RegionData copy;
    copy.header = data->rdh;
    copy.rectangles.resize(data->rdh.nCount);
    if (!copy.rectangles.empty()) {
      std::memcpy(copy.rectangles.data(), reinterpret_cast<const BYTE*>(data) + sizeof(RGNDATAHEADER),
                  copy.rectangles.size() * sizeof(RECT));
    }
    copy.UpdateHeader();
    data_ = std::move(copy);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  dirty_ = true;
  return S_OK;
}

HRESULT NorvRegion::CreateRegion(const XFORM* transform, HRGN* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (!data_) return E_FAIL;
  HRGN region = MakeRegion(transform, *data_);
  if (region == nullptr) {
    // Too many rectangles for the system: a coarser shape beats none, and it is kept so the
    // next region and the next save need no second try.
    SimplifyRegionData(*data_);
    dirty_ = true;
    region = MakeRegion(transform, *data_);
    if (region == nullptr) return E_FAIL;
  }
  *out = region;
  return S_OK;
}

HRESULT NorvRegion::CreateScaledRegion(const XFORM* transform, long width, long height, long splitX, long splitY,
                                       HRGN* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (!data_) return E_FAIL;
  const RECT& bounds = data_->header.rcBound;
  if (std::int64_t(splitX) > std::int64_t(bounds.right) - bounds.left &&
      std::int64_t(splitY) > std::int64_t(bounds.bottom) - bounds.top) {
    return CreateRegion(transform, out);
  }
  const long growX = long(std::max<std::int64_t>(0, std::int64_t(width) - mask_width_));
  const long growY = long(std::max<std::int64_t>(0, std::int64_t(height) - mask_height_));
  HRGN region = nullptr;
  if (growX == 0 && growY == 0) {
    region = MakeRegion(transform, *data_);
  } else if (const std::optional<RegionData> stretched = StretchRegionData(*data_, splitX, splitY, growX, growY)) {
    region = MakeRegion(transform, *stretched);
  }
  if (region == nullptr) return E_FAIL;
  *out = region;
  return S_OK;
}

HRESULT NorvRegion::GetBounds(RECT* out) {
  if (out == nullptr) return E_INVALIDARG;
  if (!data_) return E_FAIL;
  *out = data_->header.rcBound;
  return S_OK;
}

HRESULT NorvRegion::GetSize(long* width, long* height) {
  if (!data_) return E_FAIL;
  if (width != nullptr) *width = mask_width_;
  if (height != nullptr) *height = mask_height_;
  return S_OK;
}

HRESULT NorvRegion::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = CLSID_NorvRegion;
  return S_OK;
}

HRESULT NorvRegion::Load(IStream* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  RGNDATAHEADER header{};
  HRESULT hr = ReadAll(stream, &header, sizeof(header));
  if (FAILED(hr)) return hr;
  if (header.dwSize != sizeof(RGNDATAHEADER) || header.nCount > kMaxRegionRectangles) return E_FAIL;
  RegionData loaded;
  loaded.header = header;
  // Read in pieces so a count the stream does not back costs no more memory than it holds.
  constexpr std::size_t kPiece = 4096;
  while (loaded.rectangles.size() < header.nCount) {
    const std::size_t have = loaded.rectangles.size();
    const std::size_t piece = std::min<std::size_t>(header.nCount - have, kPiece);
    loaded.rectangles.resize(have + piece);
    hr = ReadAll(stream, loaded.rectangles.data() + have, ULONG(piece * sizeof(RECT)));
    if (FAILED(hr)) return hr;
  }
  loaded.UpdateHeader();
  data_ = std::move(loaded);
  // The trailing words may be missing from short streams; what arrives replaces the old
  // values. The stored block size is not trusted: the block's size follows from its count.
  std::array<BYTE, 4> word{};
  if (ReadExact(stream, word.data(), 4) == S_OK) mask_width_ = std::int32_t(FromLittleEndian32(word.data()));
  if (ReadExact(stream, word.data(), 4) == S_OK) mask_height_ = std::int32_t(FromLittleEndian32(word.data()));
  ReadExact(stream, word.data(), 4);
  return S_OK;
}

HRESULT NorvRegion::Save(IStream* stream, BOOL clearDirty) {
  if (stream == nullptr) return E_INVALIDARG;
  if (!data_) return E_FAIL;
  const std::vector<BYTE> block = data_->Block();
  HRESULT hr = WriteExact(stream, block.data(), ULONG(block.size()));
  if (SUCCEEDED(hr)) hr = WriteWord(stream, std::uint32_t(mask_width_));
  if (SUCCEEDED(hr)) hr = WriteWord(stream, std::uint32_t(mask_height_));
  if (SUCCEEDED(hr)) hr = WriteWord(stream, data_->size());
  if (FAILED(hr)) return hr;
  if (clearDirty) dirty_ = false;
  return S_OK;
}

HRESULT NorvRegion::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_POINTER;
  size->QuadPart = data_ ? data_->size() : 0;
  return S_OK;
}

}  // namespace ctlkit
