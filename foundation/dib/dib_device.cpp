// Transfer between Dibs and GDI: device bitmaps, drawing to a device context (through the
// library palette on 8-bit devices) and reading one back, and the shared memory DC.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dib_internal.h"
#include "foundation/library_palette.h"
#include "win/debug.h"
#include "win/errors.h"

namespace {

// The format must hold exactly one unsigned conversion, for the error code. Call it straight after
// the failing GDI call, since another call may change the last error.
void debug_report(const char* format) {
  char text[128];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(GetLastError()));
  OutputDebugStringA(text);
}

}  // namespace

Dib::Dib(HBITMAP bitmap) { CreateFromBitmap(bitmap); }

// Reads size and depth from the bitmap, creates matching storage and then fetches the pixels. The
// bitmap stays the caller's; a null or unreadable handle leaves the Dib as it was.
void Dib::CreateFromBitmap(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof info, &info) == 0) return;
  // The sign of the height only tells the row order, so the row count is its absolute value.
  const int rows = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  if (!Create(info.bmWidth, rows, info.bmPlanes * info.bmBitsPixel)) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  HGDIOBJ previous = SelectObject(dc, bitmap);
  if (GetBitCount() == 8) {
    UpdateColors(dc);
    GetSystemPaletteEntries(dc, 0, 256, reinterpret_cast<PALETTEENTRY*>(GetColourTable()));
    // PALETTEENTRY starts with red while RGBQUAD starts with blue, so the two bytes are exchanged
    // in all 256 entries.
    SwapRedBlue(GetColourTable(), 256);
  }
  // The bitmap is taken out of the DC before its bits are read, as GDI asks.
  SelectObject(dc, previous);
  // A result of 0 means that no rows were delivered; the raw bitmap bits are then used instead.
  if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(rows), bits_, header_, DIB_RGB_COLORS) == 0) {
    // Device-dependent bits come top row first in word-aligned rows.
    const std::size_t row_bytes = static_cast<std::size_t>(info.bmWidthBytes);
    std::vector<std::uint8_t> raw(row_bytes * static_cast<std::size_t>(rows));
    if (GetBitmapBits(bitmap, static_cast<LONG>(raw.size()), raw.data()) > 0) {
      // Row lengths can differ: 3 pixels of 24 bits take 9 bytes, padded to 10 in word-aligned
      // rows but to 12 in a DIB. The shorter length keeps both buffers in bounds.
      const std::size_t copy = std::min<std::size_t>(row_bytes, static_cast<std::size_t>(stride_));
      for (int y = 0; y < rows; ++y) std::memcpy(Row(y), raw.data() + y * row_bytes, copy);
    }
  }
  DeleteDC(dc);
}

// Both ways create a new bitmap, which the caller must release with DeleteObject; nullptr means
// there was nothing to copy or GDI failed.
HBITMAP Dib::CreateBitmapCopy() const {
  if (IsEmpty() || bits_ == nullptr) return nullptr;
  if (!packed_ && section_ != nullptr)
    return static_cast<HBITMAP>(CopyImage(section_, IMAGE_BITMAP, GetWidth(), Rows(), 0));
  return CreateBitmap(GetWidth(), Rows(), 1, static_cast<UINT>(GetBitCount()), bits_);
}

// Chooses among three ways by depth: a blit when device and Dib both have 24 bits, dithering to
// the library palette on an 8-bit device, and SetDIBitsToDevice for the rest. A source start
// outside the Dib draws nothing; it is not shifted as in CopyFrom.
void Dib::PutToDC(HDC dc, int dst_x, int dst_y, int src_x, int src_y, int width, int height) {
  if (IsEmpty() || bits_ == nullptr) return;
  if (src_x < 0 || src_x >= GetWidth()) width = 0;
  if (src_y < 0 || src_y >= Rows()) height = 0;
  if (width <= 0 || height <= 0) return;
  width = std::min(width, GetWidth() - src_x);
  height = std::min(height, Rows() - src_y);
  const int device_bits = GetDeviceCaps(dc, BITSPIXEL);
  const int bits = GetBitCount();

  if (device_bits == 24 && bits == 24) {
    HBITMAP temporary = nullptr;
    // A Dib with a section can be selected into a DC directly; without one a temporary device
    // bitmap is made from the bits and deleted after the blit.
    HBITMAP bitmap = section_;
    if (bitmap == nullptr) {
      temporary = CreateDIBitmap(dc, &header_->bmiHeader, CBM_INIT, bits_, header_, DIB_RGB_COLORS);
      bitmap = temporary;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    GdiFlush();
    if (!BitBlt(dc, dst_x, dst_y, width, height, memory, src_x, src_y, SRCCOPY))
      debug_report("PutToDC():Can't BitBlt(), err=0x%X.\n");
    // The bitmap must leave the memory DC before either is deleted, because GDI does not delete a
    // bitmap that is still selected.
    SelectObject(memory, previous);
    DeleteDC(memory);
    GdiFlush();
    if (temporary != nullptr) DeleteObject(temporary);
    return;
  }

  if (device_bits == 8 && bits != 8) {
    // The rows are dithered from 24 bits; other depths are converted to 24 bits first.
    std::unique_ptr<Dib> converted;
    const Dib* source = this;
    if (bits != 24) {
      converted = CreateConverted24();
      source = converted.get();
    }
    // If the conversion to 24 bits failed, control falls through to the direct draw at the end.
    if (source != nullptr) {
      std::unique_ptr<Dib> area;
      // The ditherer gets only start pointers, sizes and strides, so a partial area is first
      // copied into a Dib of its own that begins at its origin.
      if (src_x != 0 || src_y != 0 || width != GetWidth() || height != Rows()) {
        area = std::make_unique<Dib>(width, height, 24);
        area->CopyFrom(*source, 0, 0, src_x, src_y, width, height);
        source = area.get();
      }
      Dib work(width, height, 8);
      work.GetInfo()->bmiHeader.biClrUsed = 256;
      CopyLibraryPaletteToInfo(work.GetInfo());
      DitherToLibraryPalette(source->GetBits(), work.GetBits(), width, height, source->GetStride(), work.GetStride());
      // The library palette is selected and realized for the draw only; the previous one is put
      // back afterwards, so the caller's DC keeps its palette.
      HPALETTE previous = SelectPalette(dc, GetLibraryPalette(), TRUE);
      RealizePalette(dc);
      SetDIBitsToDevice(dc, dst_x, dst_y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                        static_cast<UINT>(height), work.GetBits(), work.GetInfo(), DIB_RGB_COLORS);
      SelectPalette(dc, previous, TRUE);
      RealizePalette(dc);
      return;
    }
  }

  // The source y of a bottom-up Dib counts from its bottom row.
  const int source_y = GetHeight() > 0 ? Rows() - src_y - height : src_y;
  SetDIBitsToDevice(dc, dst_x, dst_y, static_cast<DWORD>(width), static_cast<DWORD>(height), src_x, source_y, 0,
                    static_cast<UINT>(Rows()), GetBits(), header_, DIB_RGB_COLORS);
}

// Reuses the present storage when the size fits and a section exists; otherwise it is created anew
// in the same depth, or in 24 bits for an empty Dib.
void Dib::GetFromDC(HDC dc, int x, int y, int width, int height) {
  const int depth = IsEmpty() ? 24 : GetBitCount();
  if (IsEmpty() || GetWidth() != width || Rows() != height || section_ == nullptr) Create(width, height, depth);
  if (section_ == nullptr) return;
  Clear(255);  // what the device cannot deliver stays recognisable
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  HPALETTE previous_palette = SelectPalette(dc, GetLibraryPalette(), TRUE);
  if (BitBlt(memory, 0, 0, width, height, dc, x, y, SRCCOPY)) {
    // GetDIBits requires that the bitmap is not selected into a DC. Setting previous to nullptr
    // records that this is done, so the clean-up below does not repeat it.
    SelectObject(memory, previous);
    previous = nullptr;
    if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), bits_, header_, DIB_RGB_COLORS) != height)
      debug_report("GetFromDC():Can't GetDIBits() in non 24-bit hDC err=0x%X.\n");
  } else {
    debug_report("GetFromDC():Can't BitBlt() in non 24-bit hDC, err=0x%X.\n");
  }
  if (previous != nullptr) SelectObject(memory, previous);
  if (previous_palette != nullptr) SelectPalette(dc, previous_palette, TRUE);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

LockedMemoryDC::LockedMemoryDC() {
  InitializeCriticalSection(&lock_);
  dc_ = CreateCompatibleDC(nullptr);
}

LockedMemoryDC::~LockedMemoryDC() {
  if (dc_ != nullptr) DeleteDC(dc_);
  DeleteCriticalSection(&lock_);
}

// Enters the lock and keeps it until Unselect, so one thread at a time uses the shared DC. Each
// call needs its Unselect on the same thread, even when selecting failed. Calls must not be
// nested: the lock would let the same thread in again and previous_ would be overwritten.
HGDIOBJ LockedMemoryDC::Select(HGDIOBJ object) {
  EnterCriticalSection(&lock_);
  previous_ = SelectObject(dc_, object);
  return previous_;
}

void LockedMemoryDC::Unselect() {
  // The old object goes back while the lock is still held; after leaving, another thread may
  // select its own and set previous_.
  SelectObject(dc_, previous_);
  previous_ = nullptr;
  LeaveCriticalSection(&lock_);
}
