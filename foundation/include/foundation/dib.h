// Dib: a device-independent bitmap, a BITMAPINFO header (BITMAPINFOHEADER and colour table)
// plus pixel rows. Depths 1, 4, 8, 16, 24 and 32 bits; the drawing operations serve 8, 24 and
// 32. Pixels are addressed (x, y) with y counted from the top row whatever the storage order.
#pragma once

#include <cstdint>
#include <memory>

#include "win/gdi.h"
#include "win/storage.h"
#include "win/sync.h"

class Dib {
 public:
  Dib();
  Dib(int width, int height);  // 24 bits
  Dib(int width, int height, int bit_count);
  // Wraps a caller's header and bits without owning them.
  Dib(BITMAPINFO* info, void* bits);
  // A Dib holding a copy of a GDI bitmap's pixels (CreateFromBitmap).
  explicit Dib(HBITMAP bitmap);
  // A Dib of the source's size and depth with the source's colour table and pixels.
  Dib(const Dib& other);
  Dib& operator=(const Dib&) = delete;
  ~Dib();

  // Makes an owned bottom-up Dib; sizes below 1 become 1, the colour table of an 8-bit Dib is
  // a grey ramp. False (and an empty Dib) for an unsupported depth or a size that cannot be
  // held.
  bool Create(int width, int height, int bit_count);
  void Free();
  void Attach(BITMAPINFO* info, void* bits);
  void AttachInfo(BITMAPINFO* info);
  // Moves header, colour table and bits into one owned block; 1 on success, 0 when memory is
  // short or the Dib is empty.
  int MakePacked();
  // Fills this Dib from a GDI bitmap (at 8 bits with the system palette as colour table).
  void CreateFromBitmap(HBITMAP bitmap);
  // A new device bitmap with this Dib's pixels; the caller deletes it.
  HBITMAP CreateBitmapCopy() const;
  // The DIB section holding the bits, or null when the bits are plain memory.
  HBITMAP GetHBITMAP() const { return section_; }

  BITMAPINFO* GetInfo() const { return header_; }
  std::uint8_t* GetBits() const;
  LONG GetStride() const { return stride_; }
  LONG GetWidth() const;
  LONG GetHeight() const;  // signed: negative for a wrapped top-down header
  int GetBitCount() const;
  int GetColourTableSize() const;  // bytes
  RGBQUAD* GetColourTable() const;
  void SetColourTable(const RGBQUAD* entries, int count);
  bool IsEmpty() const { return header_ == nullptr; }

  // Copies.
  std::unique_ptr<Dib> Clone() const;
  void CopyFrom(const Dib& source, int dst_x, int dst_y, int src_x, int src_y, int width, int height);
  void CopyFromAt(const Dib& source, int x, int y);
  std::unique_ptr<Dib> CreateSubDib(int x, int y, int width, int height) const;
  std::unique_ptr<Dib> CreateTransposed() const;

  // BMP files. Read results: 0 done; 1 the file does not open; 2 the file header cannot be
  // read; 3 not "BM"; 4 the bitmap header is invalid or describes what a Dib cannot hold; 5 the
  // file ends before the colour table or the pixels. Write results: 0 done; -1 empty; 1 the
  // file cannot be created; 2 writing the file header failed; 3 a later write failed.
  int ReadBMPFile(const char* path);
  int WriteBMPFile(const char* path) const;
  // The same through a stream (read results 0, 2, 3, 4, 5; write results 0, -1, 2, 3).
  int ReadBMPStream(IStream* stream);
  int WriteBMPStream(IStream* stream) const;

  // IFF ILBM pictures; the result is 0 or a code whose text GetILBMErrorText gives.
  int ReadILBMFile(const char* path);
  int ReadILBMStream(IStream* stream);

  // Transfer to and from device contexts. PutToDC draws the area (srcX, srcY, width, height)
  // at (dstX, dstY), through the library palette on 8-bit devices. GetFromDC re-creates the
  // Dib as width x height when needed and copies the device's pixels at (x, y) into it.
  void PutToDC(HDC dc, int dst_x, int dst_y, int src_x, int src_y, int width, int height);
  void GetFromDC(HDC dc, int x, int y, int width, int height);

  // Lines, fills and single pixels. Colours are COLORREF values whose top byte is a
  // transparency (0 opaque, 255 invisible).
  void DrawVLine(int x, int y1, int y2, COLORREF colour);
  void DrawHLine(int x1, int y, int x2, COLORREF colour);
  void DrawLine(int x1, int y1, int x2, int y2, COLORREF colour);
  void Clear(COLORREF colour);
  void FillRect(int x, int y, int width, int height, COLORREF colour);
  void InvertRect(int x, int y, int width, int height);
  int FillRectAlpha(int x, int y, int width, int height, int alpha, COLORREF colour);
  int FindPaletteIndex(DWORD value) const;
  DWORD GetPixel(int x, int y) const;
  void SetPixel(int x, int y, DWORD value);
  void ReplaceColour(COLORREF from, COLORREF to);

  // Masked blends. Results: 0 done; 3 wrong mask depth; 4 the source is not 24-bit; 5 this Dib
  // is not 24-bit; 6 no mask; 7 nothing left after clipping.
  int BlendThroughMask(int x, int y, const Dib* mask, const Dib* source);
  int BlendThroughMaskAlpha(int x, int y, const Dib* mask, const Dib* source, int alpha);
  int BlendThroughMaskRect(int dst_x, int dst_y, int src_x, int src_y, int width, int height, const Dib* mask,
                           const Dib* source, int alpha);
  int ColourThroughMask(int x, int y, const Dib* mask, COLORREF colour);

  std::unique_ptr<Dib> CreateConverted24() const;
  void PremultiplyAlpha();

  std::unique_ptr<Dib> CreateShrunk(int width, int height) const;
  void ShrinkInto(int dst_width, int dst_height, int reserved, int dst_stride, int src_stride,
                  std::uint8_t* destination, const std::uint8_t* source) const;
  // Resamples this 32-bit Dib into a 24-bit target at a fractional position and scale.
  void CopyFractional(Dib& target, double x, double y, double scale_x, double scale_y, int width, int height) const;

  // Row y counted from the top, whatever the storage order.
  std::uint8_t* Row(int y) const;
  int Rows() const;  // |height|

 private:
  void reset_fields();

  BITMAPINFO* header_ = nullptr;
  LONG stride_ = 0;
  std::uint8_t* bits_ = nullptr;
  bool packed_ = false;
  bool owns_header_ = false;
  bool owns_bits_ = false;
  std::unique_ptr<std::uint8_t[]> header_block_;  // owned header, or the packed block
  std::unique_ptr<std::uint8_t[]> bits_block_;    // owned bits when not packed
  HBITMAP section_ = nullptr;                     // owned DIB section holding the bits
};

// A memory DC compatible with the screen, shared by callers one at a time: Select enters the
// lock and selects an object, Unselect puts the previous object back and leaves the lock.
class LockedMemoryDC {
 public:
  LockedMemoryDC();
  ~LockedMemoryDC();
  LockedMemoryDC(const LockedMemoryDC&) = delete;
  LockedMemoryDC& operator=(const LockedMemoryDC&) = delete;

  HGDIOBJ Select(HGDIOBJ object);
  void Unselect();
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  CRITICAL_SECTION lock_;
};

// Row-length rule: width x bits rounded up to whole bytes, then to a multiple of 4.
LONG DibStride(LONG width, int bit_count);
// Colour-table bytes of a depth: 4 << bits below 16 bits, else 0.
int DibColourTableBytes(int bit_count);

// Blends `count` 24-bit source pixels into the destination through one 8-bit mask row.
void BlendRowThroughMask(std::uint8_t* destination, const std::uint8_t* source, const std::uint8_t* mask, int count,
                         int alpha);

// Area-averaging reduction of raw pixel rows; E_FAIL when the destination is larger.
HRESULT ShrinkPixels(std::uint8_t* destination, int dst_width, int dst_height, int dst_stride,
                     const std::uint8_t* source, int src_width, int src_height, int src_stride);
void ShrinkArea(std::uint8_t* destination, int dst_width, int dst_height, int dst_stride, const std::uint8_t* source,
                int src_width, int src_height, int src_stride);

// The 256 x 256 product table of the fractional copy: row k, column j holds
// (j x (255 - k) + 128) / 255. Built once, on first use, by whichever thread comes first;
// BuildProductTable answers 0.
int BuildProductTable();
const std::uint8_t* ProductTable();
