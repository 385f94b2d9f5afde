// One line of anti-aliased text for a control's label or caption. The text is drawn once at
// eight times the size into a one-bit buffer and reduced to an 8-bit coverage mask; the mask is
// kept until the text or font changes, so redrawing only blends it again. Fonts are made once
// per face, height and style and shared by every renderer of the process.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ctlkit/ids.h"
#include "foundation/comutils.h"
#include "foundation/dib.h"
#include "win/gdi.h"
#include "win/unknown.h"

inline constexpr CLSID CLSID_NorvTextRenderer = ctlkit::look_class_id(0x83);
inline constexpr IID IID_INorvTextRenderer = ctlkit::interface_id(0x425);

struct INorvTextRenderer : IUnknown {
  virtual HRESULT Reserved3(long) = 0;
  virtual HRESULT SetText(const char* text) = 0;
  // `style`: 0x1 bold, 0x2 italic, 0x4 underline, 0x80 no anti-aliasing.
  virtual HRESULT SetFont(const char* face, long size, long style) = 0;
  virtual HRESULT Reserved6(long, long) = 0;
  virtual HRESULT Reserved7(long) = 0;
  virtual HRESULT GetSize(SIZE* out) = 0;
  virtual HRESULT MeasureText(long start, long count, SIZE* out) = 0;
  virtual HRESULT Render() = 0;
  virtual HRESULT SetColor(COLORREF colour) = 0;
  virtual HRESULT SetAlpha(unsigned long alpha) = 0;
  virtual HRESULT DrawToDC(HDC dc, long x, long y) = 0;
  virtual HRESULT Reserved14(long, long, long) = 0;
  virtual HRESULT DrawToDib(BITMAPINFO* info, void* bits, long x, long y) = 0;
  virtual HRESULT FreeRender() = 0;
  virtual HRESULT GetText(long* length, char* buffer, long size) = 0;
};

namespace ctlkit {

inline constexpr long kTextBold = 0x1;
inline constexpr long kTextItalic = 0x2;
inline constexpr long kTextUnderline = 0x4;
inline constexpr long kTextHardEdges = 0x80;

// The target size of an extent measured at `factor` times the size: each side rounded up to a
// whole number of target pixels; `rounding` receives what was added.
SIZE TargetSize(SIZE oversampled, int factor, SIZE* rounding);

class NorvTextRenderer final : public ComUtilsObject, public INorvTextRenderer {
 public:
  NorvTextRenderer(IUnknown* outer, HRESULT* hr);
  ~NorvTextRenderer() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  static void ClassInit(BOOL init, const CLSID* clsid);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  void DebugDescribe(ComUtilsOutputFunction output) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT Reserved3(long) override { return E_NOTIMPL; }
  HRESULT SetText(const char* text) override;
  HRESULT SetFont(const char* face, long size, long style) override;
  HRESULT Reserved6(long, long) override { return E_NOTIMPL; }
  HRESULT Reserved7(long) override { return E_NOTIMPL; }
  HRESULT GetSize(SIZE* out) override;
  HRESULT MeasureText(long start, long count, SIZE* out) override;
  HRESULT Render() override;
  HRESULT SetColor(COLORREF colour) override;
  HRESULT SetAlpha(unsigned long alpha) override;
  HRESULT DrawToDC(HDC dc, long x, long y) override;
  HRESULT Reserved14(long, long, long) override { return E_NOTIMPL; }
  HRESULT DrawToDib(BITMAPINFO* info, void* bits, long x, long y) override;
  HRESULT FreeRender() override;
  HRESULT GetText(long* length, char* buffer, long size) override;

  // The coverage mask made by the last Render (null when there is none).
  const Dib* mask() const { return mask_.get(); }

 private:
  HFONT Font() const;
  long OversampledHeight() const { return size_ * factor_; }
  HRESULT Paint(Dib& target, long x, long y);

  std::recursive_mutex lock_;
  int factor_;
  std::optional<std::string> text_;
  std::optional<std::string> face_;
  long size_ = 0;
  long style_ = 0;
  COLORREF colour_ = 0xFFFFFF;
  unsigned alpha_ = 255;
  SIZE oversampled_{0, 0};
  SIZE rounding_{0, 0};
  std::unique_ptr<Dib> mask_;
};

}  // namespace ctlkit
