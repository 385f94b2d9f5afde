// A soft glow: an 8-bit intensity mask shaped like an elliptical halo, made on demand, through
// which one colour is painted with an overall alpha onto a 24-bit bitmap or a device context.
#pragma once

#include <memory>

#include "ctlkit/ids.h"
#include "foundation/comutils.h"
#include "foundation/dib.h"
#include "win/gdi.h"
#include "win/unknown.h"

inline constexpr CLSID CLSID_NorvGlow = ctlkit::look_class_id(0x84);
inline constexpr IID IID_INorvGlow = ctlkit::interface_id(0x427);

struct INorvGlow : IUnknown {
  // Frees the mask. S_FALSE without a size when the spread is not below the height (the spread
  // is then kept).
  virtual HRESULT SetShape(const SIZE* size, LONG spread) = 0;
  // S_FALSE when both out-parameters are missing.
  virtual HRESULT GetSize(SIZE* size, LONG* spread) = 0;
  // Fills a rectangle of the mask (clipped) with the value, until the shape changes.
  virtual HRESULT RenderRect(LONG x, LONG y, LONG width, LONG height, LONG value) = 0;
  // E_FAIL for a glow without a size.
  virtual HRESULT Build() = 0;
  virtual HRESULT SetColor(COLORREF colour) = 0;
  virtual HRESULT SetAlpha(LONG alpha) = 0;
  virtual HRESULT DrawToDC(HDC dc, LONG x, LONG y) = 0;
  virtual HRESULT Reserved10(LONG a, LONG b, LONG c) = 0;
  // Rows count from the top of the 24-bit target.
  virtual HRESULT DrawToDib(BITMAPINFO* header, void* bits, LONG x, LONG y) = 0;
  virtual HRESULT Free() = 0;
};

namespace ctlkit {

class NorvGlow final : public ComUtilsObject, public INorvGlow {
 public:
  NorvGlow(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT SetShape(const SIZE* size, LONG spread) override;
  HRESULT GetSize(SIZE* size, LONG* spread) override;
  HRESULT RenderRect(LONG x, LONG y, LONG width, LONG height, LONG value) override;
  HRESULT Build() override;
  HRESULT SetColor(COLORREF colour) override;
  HRESULT SetAlpha(LONG alpha) override;
  HRESULT DrawToDC(HDC dc, LONG x, LONG y) override;
  HRESULT Reserved10(LONG, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT DrawToDib(BITMAPINFO* header, void* bits, LONG x, LONG y) override;
  HRESULT Free() override;

  // The mask, when one is built (rows bottom-up, as every 8-bit bitmap of the library).
  const Dib* mask() const { return mask_.get(); }

 private:
  HRESULT EnsureMask();
  HRESULT PaintInto(Dib& target, LONG x, LONG y) const;

  LONG width_ = 0;
  LONG height_ = 0;
  LONG spread_ = 0;
  COLORREF colour_ = 0xFFFFFF;
  LONG alpha_ = 255;
  std::unique_ptr<Dib> mask_;
};

}  // namespace ctlkit
