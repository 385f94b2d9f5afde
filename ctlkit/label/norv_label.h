// NorvLabel: the passive control of the library. It shows a picture, a line of text, or a
// picture with the text as a caption over it, sizes its window to that, and reacts to nothing
// itself: presses, releases and moves its host's sink leaves go on to the window beneath it, so
// a label can lie over other controls without blocking them.
#pragma once

#include <cstdint>
#include <string>

#include "ctlkit/control_base.h"

namespace ctlkit {

inline constexpr long kAttrCaption = 83;
// SetPictures flags of the label: its own picture.
inline constexpr DWORD kLabelPicture = 0x4;

class NorvLabel final : public NorvControl {
 public:
  NorvLabel(IUnknown* outer, HRESULT* hr);
  ~NorvLabel() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  // ---- INorvControl -----------------------------------------------------------------------------
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  HRESULT CreateWindow(HWND parent, long x, long y) override;
  HRESULT SetPictures(DWORD flags, long count, IUnknown** pictures) override;

  // ---- The control base's operations --------------------------------------------------------------
  HRESULT Render(Dib* target, const RECT* area, const POINT* offset) override;
  LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  long RecalcLayout() override;
  HRESULT GetPreferredSize(SIZE* out) override;
  HRESULT ResizeWindow(const SIZE* size) override;
  HRESULT GetMinimumSize(SIZE* out) override;
  // A label ignores links.
  HRESULT OnLinkedChange(NorvLinkRecord*, long) override { return S_OK; }

  // The caption frame and the end of the text, wrapped upwards, over a picture's rectangle.
  void DrawCaption(Dib* target, long x, long y, long width, long height);

 private:
  // Draws a picture (own or named) at the origin; the size it covered, for the caption, or
  // nothing when it was a mask or was not drawn.
  bool DrawNamedPicture(std::int32_t kind, Dib* target, POINT origin, long alpha, SIZE* covered);
  void DrawText(Dib* target, POINT origin, long alpha);
  INorvTextRenderer* CaptionRenderer();

  std::int32_t caption_ = 0;
  IUnknown** own_picture_ = nullptr;
  INorvTextRenderer* caption_renderer_ = nullptr;
};

}  // namespace ctlkit
