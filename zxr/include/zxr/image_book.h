// Image books: multi-page picture files (".nib") read page by page into a caller's buffer.
// Each page is a picture of its own (codec 8, lossy 8 x 8 blocks) or the difference to the page
// before it (codec 9), applied forwards or backwards.
#pragma once

#include "win/unknown.h"
#include "zxr/zxr_ids.h"

inline constexpr HRESULT IMGBOOK_E_CANNOT_OPEN = static_cast<HRESULT>(0xE8250002u);
inline constexpr HRESULT IMGBOOK_E_SHORT_HEADER = static_cast<HRESULT>(0xE8250005u);
inline constexpr HRESULT IMGBOOK_E_SIGNATURE = static_cast<HRESULT>(0xE8250006u);
inline constexpr HRESULT IMGBOOK_E_NOT_READING = static_cast<HRESULT>(0xE825000Au);
inline constexpr HRESULT IMGBOOK_E_NOT_WRITING = static_cast<HRESULT>(0xE825000Bu);
inline constexpr HRESULT IMGBOOK_E_PAGE_ORDER = static_cast<HRESULT>(0xE825000Cu);
inline constexpr HRESULT IMGBOOK_E_BOOK_OFFSET = static_cast<HRESULT>(0xE825000Fu);
inline constexpr HRESULT IMGBOOK_E_SEEK = static_cast<HRESULT>(0xE8250010u);
inline constexpr HRESULT IMGBOOK_FAILED = -1;

// PageImage flags.
inline constexpr DWORD PAGE_IMAGE_WIDTH = 0x01;
inline constexpr DWORD PAGE_IMAGE_HEIGHT = 0x02;
inline constexpr DWORD PAGE_IMAGE_PADDING = 0x04;
inline constexpr DWORD PAGE_IMAGE_FORMAT = 0x08;
inline constexpr DWORD PAGE_IMAGE_PIXELS = 0x10;

// Pixel formats of a PageImage (the raster's codes).
inline constexpr LONG PAGE_FORMAT_RGB24 = 1;    // blue, green, red
inline constexpr LONG PAGE_FORMAT_ARGB32 = 2;   // alpha first, then blue, green, red
inline constexpr LONG PAGE_FORMAT_RGB565 = 5;
inline constexpr LONG PAGE_FORMAT_RGB555 = 6;
inline constexpr LONG PAGE_FORMAT_INDEX8 = 7;   // a fixed palette: 13 luma levels per chroma point
inline constexpr LONG PAGE_FORMAT_YUYV = 10;    // Y0, U, Y1, V
inline constexpr LONG PAGE_FORMAT_UYVY = 11;    // U, Y0, V, Y1

// The caller's picture description (an in-memory argument record; the pointer takes its
// native size).
struct PageImage {
  DWORD flags;
  WORD width;
  WORD height;
  WORD padding;  // bytes after each row (writing)
  WORD reserved;
  LONG format;
  BYTE* pixels;
  DWORD unused;
  LONG stride;  // bytes from one row to the next (reading)
};

// The five file routines a book reads through. No IUnknown: the book owns or borrows them.
class IImageBookFile {
 public:
  virtual LONG_PTR Open(const char* path, int flags) = 0;  // a handle, -1 on failure
  virtual void Close() = 0;
  virtual LONG Seek(LONG offset, int origin) = 0;  // the new position, -1 on failure
  virtual LONG Read(void* buffer, LONG count) = 0;
  virtual LONG Write(const void* buffer, LONG count) = 0;

 protected:
  ~IImageBookFile() = default;
};

// GetInfo's record: flags 15, then width, height, format and page count.
struct ImageBookInfo {
  DWORD flags;
  DWORD width;
  DWORD height;
  DWORD format;
  DWORD pageCount;
};
static_assert(sizeof(ImageBookInfo) == 20);

struct IImageBook : IUnknown {
  virtual HRESULT SetFileIO(IImageBookFile* file) = 0;
  virtual HRESULT Open(const char* path) = 0;
  virtual HRESULT Check(const char* path) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT GetInfo(ImageBookInfo* info) = 0;
  virtual HRESULT AddPage(const PageImage* image, LONG codec, LONG page) = 0;
  virtual HRESULT SelectPage(LONG page) = 0;
  virtual HRESULT ReadPage(LONG page, PageImage* image, LONG direction) = 0;
  virtual HRESULT FreePage(LONG page) = 0;
};
