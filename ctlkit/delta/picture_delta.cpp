// Building the runs of changed bytes from two pictures and applying them to a copy. Runs are
// checked against the pictures' bits before anything is written, since a loaded delta comes
// from a file.
#include "ctlkit/picture_delta.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "foundation/dib.h"

namespace ctlkit {
namespace {

// The picture's record, when it has a header and bits.
const SNorvBitMap* MapOf(IPixvertImage* picture) {
  SNorvBitMap* map = nullptr;
  if (picture == nullptr || FAILED(picture->GetSNorvBitMap(&map))) return nullptr;
  if (map == nullptr || map->header == nullptr || map->bits == nullptr) return nullptr;
  return map;
}

// Stride x rows of the picture's bits; none for sizes no picture can have.
std::optional<std::size_t> BitsSize(const SNorvBitMap& map) {
  const BITMAPINFOHEADER& header = *map.header;
  if (header.biWidth < 0 || header.biBitCount == 0) return std::nullopt;
  const std::int64_t stride = DibStride(header.biWidth, header.biBitCount);
  const std::int64_t rows = std::llabs(std::int64_t(header.biHeight));
  const std::int64_t bytes = stride * rows;
  if (stride < 0 || bytes > std::int64_t(UINT32_MAX)) return std::nullopt;
  return std::size_t(bytes);
}

bool SameShape(const SNorvBitMap& a, const SNorvBitMap& b) {
  return a.pixelFormat == b.pixelFormat && a.header->biWidth == b.header->biWidth &&
         a.header->biHeight == b.header->biHeight && a.header->biBitCount == b.header->biBitCount;
}

}  // namespace

HRESULT PictureDelta::Build(IPixvertImage* first, IPixvertImage* second) {
  const SNorvBitMap* a = MapOf(first);
  const SNorvBitMap* b = MapOf(second);
  if (a == nullptr || b == nullptr || !SameShape(*a, *b) || !BitsSize(*a)) return E_INVALIDARG;
  try {
    return BuildFromBits(*a, *b);
  } catch (const std::bad_alloc&) {
    runs_.clear();
    return E_OUTOFMEMORY;
  }
}

HRESULT PictureDelta::BuildFromBits(const SNorvBitMap& first, const SNorvBitMap& second) {
  pixel_format_ = first.pixelFormat;
  runs_.clear();
  // One picture against itself has no differences; its size is kept all the same, so that the
  // delta applies to pictures of that size.
  width_ = first.header->biWidth;
  height_ = first.header->biHeight;
  if (first.bits == second.bits) return S_OK;

  const std::size_t size = *BitsSize(first);
  const auto* a = static_cast<const BYTE*>(first.bits);
  const auto* b = static_cast<const BYTE*>(second.bits);
  auto close_run = [&](std::size_t start, std::size_t end) {
    runs_.push_back(Run{std::uint32_t(start), std::vector<BYTE>(end - start)});
    BYTE* out = runs_.back().bytes.data();
    for (std::size_t i = start; i < end; ++i) *out++ = BYTE(a[i] ^ b[i]);
  };
  bool open = false;
  std::size_t start = 0, zeros = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const bool differs = a[i] != b[i];
    if (!open) {
      if (differs) open = true, start = i, zeros = 0;
    } else if (differs) {
      zeros = 0;
    } else if (++zeros == kDeltaRunGap) {
      close_run(start, i + 1 - kDeltaRunGap);
      open = false;
    }
  }
  if (open) close_run(start, size);
  return S_OK;
}

bool PictureDelta::Matches(const SNorvBitMap* map) const {
  return map != nullptr && map->header != nullptr && map->bits != nullptr && map->pixelFormat == pixel_format_ &&
         map->header->biWidth == width_ && map->header->biHeight == height_;
}

HRESULT PictureDelta::Apply(IPixvertImage* source, IPixvertImage* destination) const {
  if (source == nullptr || destination == nullptr) return E_INVALIDARG;
  return ApplyToBits(MapOf(source), MapOf(destination));
}

HRESULT PictureDelta::ApplyToBits(const SNorvBitMap* source, const SNorvBitMap* destination) const {
  if (!Matches(source) || !Matches(destination)) return E_INVALIDARG;
  const auto size = BitsSize(*source);
  if (!size || BitsSize(*destination) != size) return E_INVALIDARG;
  // Every run must lie inside the bits, in increasing order, before a byte is written.
  std::size_t end = 0;
  for (const Run& run : runs_) {
    if (run.offset < end || run.offset > *size || run.bytes.size() > *size - run.offset) return E_FAIL;
    end = run.offset + run.bytes.size();
  }
  const auto* from = static_cast<const BYTE*>(source->bits);
  auto* to = static_cast<BYTE*>(destination->bits);
  if (from != to) std::memmove(to, from, *size);
  for (const Run& run : runs_) {
    BYTE* target = to + run.offset;
    for (const BYTE change : run.bytes) *target++ ^= change;
  }
  return runs_.empty() ? S_FALSE : S_OK;
}

}  // namespace ctlkit
