// Pictures for the control's window tests: bitmap pictures whose every pixel tells its place,
// and a picture that reports the palette it is drawn with.
#pragma once

#include <cstdint>

#include "win/gdi.h"
#include "win/olectl.h"

namespace fotrix::test {

// The test picture's colour at (x, y): its place can be read back from any pixel.
inline COLORREF PatternAt(int x, int y) { return RGB(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8)); }

// A bitmap picture of that size painted with the pattern.
inline IPicture* MakePicture(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) return nullptr;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF colour = PatternAt(x, y);
      pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
          (std::uint32_t(GetRValue(colour)) << 16) | (std::uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
    }
  PICTDESC description{};
  description.cbSizeofstruct = sizeof description;
  description.picType = PICTYPE_BITMAP;
  description.bmp.hbitmap = bitmap;
  IPicture* picture = nullptr;
  if (OleCreatePictureIndirect(&description, IID_IPicture, TRUE, reinterpret_cast<void**>(&picture)) != S_OK) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return picture;
}

// A picture that reports which palette its device context holds while it is drawn.
class PaletteWitness final : public IPicture {
 public:
  explicit PaletteWitness(IPicture* inner) : inner_(inner) {}
  HPALETTE seen = nullptr;
  int renders = 0;
  HRESULT QueryInterface(REFIID iid, void** object) override { return inner_->QueryInterface(iid, object); }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT get_Handle(OLE_HANDLE* handle) override { return inner_->get_Handle(handle); }
  HRESULT get_hPal(OLE_HANDLE* palette) override { return inner_->get_hPal(palette); }
  HRESULT get_Type(SHORT* type) override { return inner_->get_Type(type); }
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override { return inner_->get_Width(width); }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override { return inner_->get_Height(height); }
  HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xs, OLE_YPOS_HIMETRIC ys,
                 OLE_XSIZE_HIMETRIC cxs, OLE_YSIZE_HIMETRIC cys, LPCRECT bounds) override {
    seen = static_cast<HPALETTE>(GetCurrentObject(dc, OBJ_PAL));
    ++renders;
    return inner_->Render(dc, x, y, cx, cy, xs, ys, cxs, cys, bounds);
  }
  HRESULT set_hPal(OLE_HANDLE palette) override { return inner_->set_hPal(palette); }
  HRESULT get_CurDC(HDC* dc) override { return inner_->get_CurDC(dc); }
  HRESULT SelectPicture(HDC in, HDC* out, OLE_HANDLE* bitmap) override { return inner_->SelectPicture(in, out, bitmap); }
  HRESULT get_KeepOriginalFormat(BOOL* keep) override { return inner_->get_KeepOriginalFormat(keep); }
  HRESULT put_KeepOriginalFormat(BOOL keep) override { return inner_->put_KeepOriginalFormat(keep); }
  HRESULT PictureChanged() override { return inner_->PictureChanged(); }
  HRESULT SaveAsFile(LPSTREAM stream, BOOL copy, LONG* size) override { return inner_->SaveAsFile(stream, copy, size); }
  HRESULT get_Attributes(DWORD* attributes) override { return inner_->get_Attributes(attributes); }

 private:
  IPicture* inner_;
};

}  // namespace fotrix::test
