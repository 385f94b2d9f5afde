// Picture objects over GDI bitmaps: the picture a control shows and hands to its container.
// The object answers IPicture and IPictureDisp (whose properties are the same values read late
// bound). Sizes are kept in HIMETRIC at the screen's logical resolution when the picture is made.
#include <atomic>
#include <cstdlib>
#include <string_view>

#include "core/text_case.h"
#include "core/utf16.h"
#include "win/gdi_window.h"
#include "win/kernel.h"
#include "win/olectl.h"

namespace {

// Wraps a bitmap and an optional palette in a reference-counted COM object that
// OleCreatePictureIndirect builds and that destroys itself at the last Release. The constructor
// measures the bitmap once; the pixel and HIMETRIC sizes it stores feed both the size getters and
// Render, which uses their ratio to turn a source rectangle back into pixels. Late-bound callers
// turn a property name into a DISPID with GetIDsOfNames and then read it through Invoke, which
// takes its values from the same fields as the getters.
constexpr LONG kHimetricPerInch = 2540;

OLE_HANDLE handle_value(const void* handle) {
  // The layer's GDI handles are small table values, which fit the 32-bit automation handle.
  return static_cast<OLE_HANDLE>(reinterpret_cast<std::uintptr_t>(handle));
}

class Picture final : public IPicture, public IPictureDisp {
 public:
  // Without a bitmap both sizes stay zero. With one, 96 pixels at 96 dpi become MulDiv(96, 2540,
  // 96) = 2540 HIMETRIC; 96 dpi is also assumed when the screen gives no resolution.
  Picture(SHORT type, HBITMAP bitmap, HPALETTE palette, bool own)
      : type_(type), bitmap_(bitmap), palette_(palette), own_(own) {
    if (bitmap_ == nullptr) return;
    BITMAP info{};
    GetObjectA(bitmap_, sizeof(info), &info);
    HDC screen = GetDC(nullptr);
    const int dpi_x = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    const int dpi_y = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    pixels_ = {info.bmWidth, info.bmHeight};
    himetric_ = {MulDiv(info.bmWidth, kHimetricPerInch, dpi_x > 0 ? dpi_x : 96),
                 MulDiv(info.bmHeight, kHimetricPerInch, dpi_y > 0 ? dpi_y : 96)};
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // IUnknown (one identity for both interfaces).
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // Each base has its own vtable, so the cast must match the interface asked for. IUnknown is
    // answered with the IPicture pointer whichever interface the caller asks through, which keeps
    // identity comparisons valid.
    if (riid == IID_IUnknown || riid == IID_IPicture) *ppv = static_cast<IPicture*>(this);
    else if (riid == IID_IDispatch || riid == IID_IPictureDisp) *ppv = static_cast<IPictureDisp*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The count is copied to a local because no member may be read once the object is deleted.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IPicture.
  HRESULT get_Handle(OLE_HANDLE* handle) override {
    if (handle == nullptr) return E_POINTER;
    *handle = handle_value(bitmap_);
    return S_OK;
  }
  HRESULT get_hPal(OLE_HANDLE* palette) override {
    if (palette == nullptr) return E_POINTER;
    *palette = handle_value(palette_);
    return S_OK;
  }
  HRESULT get_Type(SHORT* type) override {
    if (type == nullptr) return E_POINTER;
    *type = type_;
    return S_OK;
  }
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override {
    if (width == nullptr) return E_POINTER;
    *width = himetric_.cx;
    return S_OK;
  }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override {
    if (height == nullptr) return E_POINTER;
    *height = himetric_.cy;
    return S_OK;
  }
  HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC x_source,
                 OLE_YPOS_HIMETRIC y_source, OLE_XSIZE_HIMETRIC cx_source, OLE_YSIZE_HIMETRIC cy_source,
                 LPCRECT) override;
  HRESULT set_hPal(OLE_HANDLE) override { return E_NOTIMPL; }
  // SelectPicture is not implemented, so there is no current DC to report and the answer is null
  // with success.
  HRESULT get_CurDC(HDC* dc) override {
    if (dc == nullptr) return E_POINTER;
    *dc = nullptr;
    return S_OK;
  }
  HRESULT SelectPicture(HDC, HDC*, OLE_HANDLE*) override { return E_NOTIMPL; }
  HRESULT get_KeepOriginalFormat(BOOL* keep) override {
    if (keep == nullptr) return E_POINTER;
    *keep = FALSE;
    return S_OK;
  }
  // Accepted but not stored: get_KeepOriginalFormat goes on answering FALSE.
  HRESULT put_KeepOriginalFormat(BOOL) override { return S_OK; }
  HRESULT PictureChanged() override { return S_OK; }
  HRESULT SaveAsFile(LPSTREAM, BOOL, LONG*) override { return E_NOTIMPL; }
  HRESULT get_Attributes(DWORD* attributes) override {
    if (attributes == nullptr) return E_POINTER;
    *attributes = 0;
    return S_OK;
  }

  // IDispatch of IPictureDisp: the properties above, read only.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO*, UINT*) override;

 private:
  // Private, so that the object can end only through Release. The handles are deleted only when
  // the creator handed them over.
  ~Picture() {
    if (!own_) return;
    if (bitmap_) DeleteObject(bitmap_);
    if (palette_) DeleteObject(palette_);
  }

  // Starts at one: that reference belongs to the creating function, which gives it up after
  // QueryInterface.
  std::atomic<ULONG> references_{1};
  SHORT type_;
  HBITMAP bitmap_;
  HPALETTE palette_;
  bool own_;
  // The same extent in two units. Render relies on both being taken from one measurement, since it
  // scales by their ratio.
  SIZE pixels_{};
  SIZE himetric_{};
};

HRESULT Picture::Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC x_source,
                        OLE_YPOS_HIMETRIC y_source, OLE_XSIZE_HIMETRIC cx_source, OLE_YSIZE_HIMETRIC cy_source,
                        LPCRECT) {
  if (dc == nullptr) return E_INVALIDARG;
  // An empty picture draws nothing and succeeds; an uninitialized one is an error.
  if (type_ != PICTYPE_BITMAP) return type_ == PICTYPE_NONE ? S_OK : E_UNEXPECTED;
  // The mappings below divide by these sizes.
  if (himetric_.cx == 0 || himetric_.cy == 0) return S_OK;
  // HIMETRIC y grows upwards from the bottom edge; pixel rows grow downwards from the top.
  const auto column = [&](LONG h) { return MulDiv(h, pixels_.cx, himetric_.cx); };
  // For a bitmap 100 pixels high at 96 dpi the height is 2646 HIMETRIC: row(2646) is 0, the top,
  // and row(0) is 100, the bottom. The usual call, with y_source 2646 and cy_source -2646, thus
  // gives rows 0 to 100 and an upright picture.
  const auto row = [&](LONG h) { return pixels_.cy - MulDiv(h, pixels_.cy, himetric_.cy); };
  const int source_x = column(x_source);
  // Both ends are mapped and then subtracted, so neighbouring source strips share the same rounded
  // pixel boundary.
  const int source_width = column(x_source + cx_source) - source_x;
  int source_top = row(y_source);
  int source_bottom = row(y_source + cy_source);
  // A source that runs upwards shows the picture upside down.
  if (source_bottom < source_top) {
    // The source rows are put in ascending order and the destination is mirrored instead: y 10
    // with cy 50 becomes y 60 with cy -50, which StretchBlt fills from the bottom up.
    std::swap(source_top, source_bottom);
    y += cy;
    cy = -cy;
  }
  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return E_FAIL;
  HGDIOBJ old_bitmap = SelectObject(memory, bitmap_);
  // The palette goes into the target DC, not the memory DC, and must be realized before the blit
  // so that the colours map through it.
  HPALETTE old_palette = palette_ ? SelectPalette(dc, palette_, TRUE) : nullptr;
  if (palette_) RealizePalette(dc);
  const BOOL drawn = StretchBlt(dc, x, y, cx, cy, memory, source_x, source_top, source_width,
                                source_bottom - source_top, SRCCOPY);
  // The caller's palette and the memory DC's first bitmap are put back before the DC is deleted,
  // so that bitmap_ does not stay selected. This runs whether or not the blit succeeded.
  if (old_palette) SelectPalette(dc, old_palette, TRUE);
  SelectObject(memory, old_bitmap);
  DeleteDC(memory);
  return drawn ? S_OK : E_FAIL;
}

struct PictureProperty {
  std::string_view name;
  DISPID id;
};
constexpr PictureProperty kPictureProperties[] = {
    {"Handle", DISPID_PICT_HANDLE}, {"hPal", DISPID_PICT_HPAL},     {"Type", DISPID_PICT_TYPE},
    {"Width", DISPID_PICT_WIDTH},   {"Height", DISPID_PICT_HEIGHT},
};

HRESULT Picture::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  // Every slot gets a defined value first, so names that are not resolved read as DISPID_UNKNOWN.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const std::string wanted = norv::platform::utf8_from_utf16(names[0] ? names[0] : u"");
  for (const auto& property : kPictureProperties)
    if (norv::platform::equal_ignoring_case(property.name, wanted)) ids[0] = property.id;
  // Names after the first would be argument names, and these properties take none. Asking for
  // "Width" plus one more name still sets ids[0] to DISPID_PICT_WIDTH, but the call reports
  // DISP_E_UNKNOWNNAME.
  if (ids[0] == DISPID_UNKNOWN || count > 1) hr = DISP_E_UNKNOWNNAME;
  return hr;
}

HRESULT Picture::Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO*, UINT*) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // Tests the one bit, so a call that combines method and property-get flags is accepted too.
  if ((flags & DISPATCH_PROPERTYGET) == 0) return DISP_E_MEMBERNOTFOUND;
  if (params != nullptr && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
  VARIANT value;
  VariantInit(&value);
  switch (member) {
    case DISPID_PICT_HANDLE: value.vt = VT_I4; value.lVal = static_cast<LONG>(handle_value(bitmap_)); break;
    case DISPID_PICT_HPAL: value.vt = VT_I4; value.lVal = static_cast<LONG>(handle_value(palette_)); break;
    case DISPID_PICT_TYPE: value.vt = VT_I2; value.iVal = type_; break;
    case DISPID_PICT_WIDTH: value.vt = VT_I4; value.lVal = himetric_.cx; break;
    case DISPID_PICT_HEIGHT: value.vt = VT_I4; value.lVal = himetric_.cy; break;
    default: return DISP_E_MEMBERNOTFOUND;
  }
  // The caller may pass no result. Otherwise it must be an initialized VARIANT, because its old
  // content is cleared first. The new value is a plain integer, so the struct copy hands over
  // nothing to free.
  if (result != nullptr) {
    VariantClear(result);
    *result = value;
  }
  return S_OK;
}

}  // namespace

HRESULT OleCreatePictureIndirect(LPPICTDESC description, REFIID riid, BOOL own, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  Picture* picture = nullptr;
  if (description == nullptr) {
    picture = new Picture(PICTYPE_UNINITIALIZED, nullptr, nullptr, false);
  } else {
    // The structure must reach to the end of its bitmap member, whichever picture type it names.
    if (description->cbSizeofstruct < offsetof(PICTDESC, bmp) + sizeof(description->bmp)) return E_INVALIDARG;
    const auto type = static_cast<SHORT>(description->picType);
    if (type == PICTYPE_NONE) {
      picture = new Picture(PICTYPE_NONE, nullptr, nullptr, false);
    } else if (type == PICTYPE_BITMAP) {
      BITMAP check{};
      // GetObjectA returning 0 means the handle is not a usable GDI object; it is refused before a
      // Picture could take ownership of it.
      if (description->bmp.hbitmap == nullptr || GetObjectA(description->bmp.hbitmap, sizeof(check), &check) == 0)
        return E_INVALIDARG;
      picture = new Picture(PICTYPE_BITMAP, description->bmp.hbitmap, description->bmp.hpal, own != FALSE);
    } else {
      return E_NOTIMPL;
    }
  }
  // On success the caller's reference comes from QueryInterface, and the Release below drops the
  // creator's. If the interface is refused, that Release destroys the picture and *object stays
  // null.
  const HRESULT hr = static_cast<IPicture*>(picture)->QueryInterface(riid, object);
  static_cast<IPicture*>(picture)->Release();
  return hr;
}
