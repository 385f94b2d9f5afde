// 24-bit pictures to and from the clipboard as CF_DIB blocks.
#include <cstring>

#include "pixvert/core/image/pix_image.h"
#include "win/memory.h"
#include "win/user.h"

namespace pixvert {
namespace {

// Keeps the clipboard open for one operation.
class OpenedClipboard {
 public:
  OpenedClipboard() : open_(OpenClipboard(nullptr) != FALSE) {}
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool is_open() const { return open_; }

 private:
  bool open_;
};

// A locked global block; unlocked when it goes out of scope.
class LockedBlock {
 public:
  explicit LockedBlock(HGLOBAL block)
      : block_(block), data_(block != nullptr ? static_cast<BYTE*>(GlobalLock(block)) : nullptr),
        size_(data_ != nullptr ? GlobalSize(block) : 0) {}
  ~LockedBlock() {
    if (data_ != nullptr) GlobalUnlock(block_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  BYTE* data() const { return data_; }
  SIZE_T size() const { return size_; }

 private:
  HGLOBAL block_;
  BYTE* data_;
  SIZE_T size_;
};

// The header of the CF_DIB block on the clipboard, when there is one.
bool clipboard_dib_header(BITMAPINFOHEADER* header) {
  if (!IsClipboardFormatAvailable(CF_DIB)) return false;
  LockedBlock block(GetClipboardData(CF_DIB));
  if (block.data() == nullptr || block.size() < sizeof(BITMAPINFOHEADER)) return false;
  std::memcpy(header, block.data(), sizeof *header);
  return true;
}

}  // namespace

HRESULT PixImage::QueryClipboard(LONG* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = 0;
  OpenedClipboard clipboard;
  if (!clipboard.is_open()) return S_OK;
  BITMAPINFOHEADER header{};
  if (clipboard_dib_header(&header) && header.biBitCount == 24) {
    *out = 1;
  } else if (IsClipboardFormatAvailable(CF_OEMTEXT)) {
    *out = 2;
  }
  return S_OK;
}

HRESULT PixImage::PasteFromClipboard() {
  OpenedClipboard clipboard;
  if (!clipboard.is_open()) return E_FAIL;
  LockedBlock block(GetClipboardData(CF_DIB));
  if (block.data() == nullptr || block.size() < sizeof(BITMAPINFOHEADER)) return E_FAIL;
  BITMAPINFOHEADER header;
  std::memcpy(&header, block.data(), sizeof header);
  // Only bottom-up, uncompressed 24-bit blocks that hold every row are taken; anything else
  // would be read past its end or misread.
  if (header.biBitCount != 24 || header.biCompression != BI_RGB || header.biWidth <= 0 ||
      header.biHeight <= 0 || header.biSize < sizeof(BITMAPINFOHEADER))
    return E_FAIL;
  const std::uint64_t rows = std::uint64_t{GetImageBytesForFormat(PF_RGB24, header.biWidth)} *
                             static_cast<std::uint64_t>(header.biHeight);
  if (std::uint64_t{header.biSize} + rows > block.size()) return E_FAIL;
  HRESULT hr = Create(header.biWidth, header.biHeight, PF_RGB24);
  if (FAILED(hr)) return hr;
  SNorvBitMap& record = pixels_->record;
  std::memcpy(record.header, &header, sizeof header);
  record.header->biSize = sizeof(BITMAPINFOHEADER);
  record.header->biSizeImage = GetBitsSizeForFormat(PF_RGB24, header.biWidth, header.biHeight);
  std::memcpy(record.bits, block.data() + header.biSize, static_cast<std::size_t>(rows));
  return S_OK;
}

HRESULT PixImage::CopyToClipboard() {
  const BITMAPINFOHEADER* h = header();
  if (h == nullptr || pixels_->record.bits == nullptr || h->biBitCount != 24 ||
      pixels_->record.pixelFormat != PF_RGB24)
    return E_FAIL;
  OpenedClipboard clipboard;
  if (!clipboard.is_open() || !EmptyClipboard()) return E_FAIL;
  // The bits the picture really holds, whatever an attached caller's header claims.
  const DWORD bits = GetBitsSizeForFormat(PF_RGB24, h->biWidth, h->biHeight);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (SIZE_T{bits} + 59) & ~SIZE_T{15});
  if (block == nullptr) return E_FAIL;
  {
    LockedBlock target(block);
    if (target.data() == nullptr) {
      GlobalFree(block);
      return E_FAIL;
    }
    BITMAPINFOHEADER copy = *h;
    copy.biSize = sizeof(BITMAPINFOHEADER);
    copy.biSizeImage = bits;
    std::memcpy(target.data(), &copy, sizeof copy);
    std::memcpy(target.data() + sizeof copy, pixels_->record.bits, bits);
  }
  if (SetClipboardData(CF_DIB, block) == nullptr) {
    GlobalFree(block);
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace pixvert
