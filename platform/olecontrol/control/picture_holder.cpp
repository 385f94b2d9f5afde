// The picture property's holder: making, handing out, drawing and persisting the picture.
#include "olecontrol/picture_holder.h"

#include <cstring>
#include <limits>

#include "win/bitmap.h"
#include "win/gdi.h"

namespace {

// Holds one IPicture and converts it to and from a packed DIB, a bitmap header followed directly
// by its pixels. The Create methods and SetPictureDispatch replace the picture, while Render and
// the getters read it. packed_dib writes a single form, 24-bit and uncompressed, and
// set_packed_dib accepts only that form, so the two must be changed together.
constexpr LONG kLargestSide = 32767;

// DIB rows are padded to four bytes: a width of 5 needs 15 bytes and takes 16.
std::size_t stride_of(LONG width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3}; }

}  // namespace

BOOL CPictureHolder::CreateEmpty() {
  PICTDESC description{sizeof(PICTDESC), static_cast<UINT>(PICTYPE_NONE), {}};
  norv::ComRef<IPicture> made;
  if (FAILED(OleCreatePictureIndirect(&description, IID_IPicture, FALSE, reinterpret_cast<void**>(made.put()))))
    return FALSE;
  // The held picture is replaced only once the new one exists, so a failure leaves the old one in
  // place.
  m_pPict = std::move(made);
  return TRUE;
}

BOOL CPictureHolder::CreateFromBitmap(HBITMAP bitmap, HPALETTE palette, BOOL own) {
  if (bitmap == nullptr) return CreateEmpty();
  PICTDESC description{sizeof(PICTDESC), static_cast<UINT>(PICTYPE_BITMAP), {}};
  description.bmp.hbitmap = bitmap;
  description.bmp.hpal = palette;
  norv::ComRef<IPicture> made;
  // With own set, the picture deletes the bitmap when it goes. If creation fails, the bitmap still
  // belongs to the caller.
  if (FAILED(OleCreatePictureIndirect(&description, IID_IPicture, own, reinterpret_cast<void**>(made.put()))))
    return FALSE;
  m_pPict = std::move(made);
  return TRUE;
}

SHORT CPictureHolder::GetType() const {
  SHORT type = PICTYPE_UNINITIALIZED;
  if (m_pPict) m_pPict->get_Type(&type);
  return type;
}

LPPICTUREDISP CPictureHolder::GetPictureDispatch() const {
  if (!m_pPict) return nullptr;
  LPPICTUREDISP dispatch = nullptr;
  // QueryInterface adds a reference, which the caller must release.
  m_pPict->QueryInterface(IID_IPictureDisp, reinterpret_cast<void**>(&dispatch));
  return dispatch;
}

void CPictureHolder::SetPictureDispatch(LPPICTUREDISP dispatch) {
  norv::ComRef<IPicture> picture;
  if (dispatch != nullptr) dispatch->QueryInterface(IID_IPicture, reinterpret_cast<void**>(picture.put()));
  // A null dispatch, or one without IPicture, leaves the holder with no picture.
  m_pPict = std::move(picture);
}

void CPictureHolder::Render(HDC dc, const RECT& render, const RECT& bounds) const {
  if (!m_pPict) return;
  LONG width = 0, height = 0;
  m_pPict->get_Width(&width);
  m_pPict->get_Height(&height);
  // The picture's own coordinates run upwards, so the source starts at its full height and goes
  // down by a negative height to draw upright.
  m_pPict->Render(dc, render.left, render.top, render.right - render.left, render.bottom - render.top, 0, height,
                  width, -height, &bounds);
}

std::vector<std::uint8_t> CPictureHolder::packed_dib() const {
  // This also covers a holder with no picture, so m_pPict can be used below.
  if (GetType() != PICTYPE_BITMAP) return {};
  OLE_HANDLE handle = 0;
  m_pPict->get_Handle(&handle);
  auto* bitmap = reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(handle));
  BITMAP info{};
  if (GetObjectA(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) return {};
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = info.bmWidth;
  // A positive height means the rows are stored from the bottom up.
  header.biHeight = info.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  const std::size_t pixels = stride_of(info.bmWidth) * static_cast<std::size_t>(info.bmHeight);
  header.biSizeImage = static_cast<DWORD>(pixels);
  // A 2 by 2 bitmap has rows of 8 bytes, so its block is 40 + 16 = 56 bytes.
  std::vector<std::uint8_t> block(sizeof(header) + pixels);
  std::memcpy(block.data(), &header, sizeof(header));
  HDC dc = CreateCompatibleDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), block.data() + sizeof(header),
                             reinterpret_cast<BITMAPINFO*>(block.data()), DIB_RGB_COLORS);
  DeleteDC(dc);
  // Fewer rows than asked for means the copy failed, and no partial picture is returned.
  if (rows != info.bmHeight) return {};
  return block;
}

BOOL CPictureHolder::set_packed_dib(const std::vector<std::uint8_t>& block) {
  if (block.empty()) return CreateEmpty();
  BITMAPINFOHEADER header{};
  // A refused block leaves an empty picture, not the previous one.
  const auto refuse = [this] {
    CreateEmpty();
    return FALSE;
  };
  if (block.size() < sizeof(header)) return refuse();
  std::memcpy(&header, block.data(), sizeof(header));
  // The limit on the sides also keeps the size sum in range: 32767 by 32767 takes 3,221,127,168
  // bytes, which still fits in 32 bits.
  if (header.biSize != sizeof(header) || header.biPlanes != 1 || header.biBitCount != 24 ||
      header.biCompression != BI_RGB || header.biWidth <= 0 || header.biWidth > kLargestSide ||
      header.biHeight <= 0 || header.biHeight > kLargestSide)
    return refuse();
  const std::size_t pixels = stride_of(header.biWidth) * static_cast<std::size_t>(header.biHeight);
  // The length must match exactly, so a block with spare bytes at its end is refused like a short
  // one.
  if (block.size() != sizeof(header) + pixels) return refuse();
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(block.data()), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) return refuse();
  std::memcpy(bits, block.data() + sizeof(header), pixels);
  if (!CreateFromBitmap(bitmap, nullptr, TRUE)) {
    // The picture did not take the bitmap over, so it is deleted here.
    DeleteObject(bitmap);
    return refuse();
  }
  return TRUE;
}
