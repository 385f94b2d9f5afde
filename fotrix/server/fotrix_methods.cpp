// The control's methods. Buffers a script hands in are byte arrays whose size is checked before
// anything is written into them.
#include <cstring>

#include "olecontrol/dialog.h"
#include "server/device_errors.h"
#include "server/fotrix_ctrl.h"
#include "server/fotrix_dispids.h"
#include "server/raw_block_tokens.h"
#include "win/memory.h"

namespace fotrix {
namespace {

// The bytes of a one-dimensional byte array, or an empty span when it is anything else.
std::span<std::uint8_t> BytesOf(SAFEARRAY** array) {
  if (array == nullptr || *array == nullptr || SafeArrayGetDim(*array) != 1 || SafeArrayGetElemsize(*array) != 1)
    return {};
  // The bounds are inclusive, so 0 to 9 is 10 bytes. The starting values describe an empty array,
  // which is what remains if neither bound can be read. The span points into the caller's array
  // and copies nothing.
  LONG low = 0, high = -1;
  SafeArrayGetLBound(*array, 1, &low);
  SafeArrayGetUBound(*array, 1, &high);
  if (high < low) return {};
  return {static_cast<std::uint8_t*>((*array)->pvData), std::size_t(high - low) + 1};
}

// Bytes in a 24-bit DIB row, rounded up to a multiple of four: width 5 needs 15 bytes and takes
// 16.
std::size_t RowBytes(int width) { return std::size_t((width * 3 + 3) & ~3); }

}  // namespace

// Asks the device and keeps its answer in raw_data_present_, so calling this also refreshes that
// flag. Without a device the flag stays as it was.
BOOL FotrixCtrl::CanProcess() {
  if (!process_) return FALSE;
  BOOL can = FALSE;
  if (FAILED(process_->CanProcess(&can))) can = FALSE;
  raw_data_present_ = can ? TRUE : FALSE;
  return raw_data_present_;
}

BOOL FotrixCtrl::ProcessLine(SHORT line, SAFEARRAY** bits) {
  if (!CanProcess()) return FALSE;
  std::span<std::uint8_t> row = BytesOf(bits);
  // The caller's row needs three bytes a pixel without DIB padding: a width of 5 asks for 15
  // bytes, not 16.
  if (row.size() < std::size_t(final_width_) * 3) return FALSE;
  return SUCCEEDED(process_->ProcessLine(line, row.data())) ? TRUE : FALSE;
}

SHORT FotrixCtrl::GetMaxCropWidth() {
  short width = 0, height = 0;
  if (!process_ || FAILED(process_->GetMaxCrop(&width, &height))) return 0;
  return width;
}

SHORT FotrixCtrl::GetMaxCropHeight() {
  short width = 0, height = 0;
  if (!process_ || FAILED(process_->GetMaxCrop(&width, &height))) return 0;
  return height;
}

// With the UI hidden, the kept raw block is given to the device first, because CanProcess below
// asks the device whether it has something to work on.
BOOL FotrixCtrl::Process() {
  if (!UIShown()) {
    if (!process_ || kept_raw_block_ == nullptr) return FALSE;
    const auto* block = static_cast<const BYTE*>(GlobalLock(kept_raw_block_));
    if (block != nullptr) process_->SetRawData(block);
    GlobalUnlock(kept_raw_block_);
  }
  if (!FitImageBuffer()) return FALSE;
  if (!CanProcess()) return FALSE;
  return SUCCEEDED(process_->Process()) ? TRUE : FALSE;
}

BOOL FotrixCtrl::FreeUnprocessedFotrixData(LONG token) {
  if (token == 0) return FALSE;
  // Tokens are unsigned; one with its top bit set reaches a script as a negative LONG, and the
  // cast restores it.
  return FreeRawBlockToken(std::uint32_t(token));
}

// The caller fills in the header of the picture it expects, and gets the picture just when that
// header and the buffer's size fit. For 640 by 480 a row is 1920 bytes, the pixels are 921600, and
// the buffer needs 921640 with the 40-byte header.
BOOL FotrixCtrl::GetFinalImageDIB(SAFEARRAY** dib) {
  if (final_picture_.size() < sizeof(BITMAPINFOHEADER)) return FALSE;
  std::span<std::uint8_t> buffer = BytesOf(dib);
  if (buffer.size() < sizeof(BITMAPINFOHEADER)) return FALSE;
  // Headers are copied out rather than cast in place, since a byte buffer promises no alignment.
  BITMAPINFOHEADER asked{};
  std::memcpy(&asked, buffer.data(), sizeof asked);
  BITMAPINFOHEADER final{};
  std::memcpy(&final, final_picture_.data(), sizeof final);
  const std::size_t pixels = RowBytes(final.biWidth) * std::size_t(final.biHeight);
  const bool matches = asked.biSize == sizeof(BITMAPINFOHEADER) && asked.biWidth == final.biWidth &&
                       asked.biHeight == final.biHeight && asked.biPlanes == 1 && asked.biBitCount == 24 &&
                       asked.biCompression == BI_RGB && asked.biSizeImage >= pixels &&
                       buffer.size() >= sizeof(BITMAPINFOHEADER) + pixels &&
                       final_picture_.size() >= sizeof(BITMAPINFOHEADER) + pixels;
  if (!matches) return FALSE;
  std::memcpy(buffer.data(), final_picture_.data(), sizeof(BITMAPINFOHEADER) + pixels);
  return TRUE;
}

void FotrixCtrl::AboutBox() {
  CDialog about(1);
  PreModalDialog();
  about.DoModal();
  PostModalDialog();
}

}  // namespace fotrix
