// NorvButton: the picture button of the library. It shows a face drawn by the look engine, or
// named pictures of its panel, or face pictures its host gives it, by its state; it works as a
// push button or a toggle (a radio button is a toggle that ignores clicks while on), tracks its
// presses with the mouse capture and reports them to its host's sink; toggles follow the
// controls they are linked from. Its class start registers the window class every control of
// the library has.
#pragma once

#include <cstdint>

#include "ctlkit/control_base.h"

namespace ctlkit {

// Button attributes beside the base's.
inline constexpr long kAttrToggle = 13;
inline constexpr long kAttrRadio = 22;
inline constexpr long kAttrTextOverPictures = 66;
inline constexpr long kAttrButton68 = 68;
inline constexpr long kAttrStyleFlags = 88;
// Bit 0 of the style flags: bevels drawn sunken instead of raised.
inline constexpr std::int32_t kStyleSunken = 0x1;

// SetPictures flags of the button: face pictures (down, up and, optionally, excited).
inline constexpr DWORD kFacePictures = 0x8;

class NorvButton final : public NorvControl {
 public:
  NorvButton(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  // The class's start (TRUE) and end (FALSE): registers the controls' window class and reads
  // the look defaults from the look configuration; unregisters it and lets the configuration go.
  static void RegisterClass(BOOL init, const CLSID* clsid);

  // ---- INorvControl -----------------------------------------------------------------------------
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  HRESULT CreateWindow(HWND parent, long x, long y) override;
  HRESULT SetState(DWORD bits, DWORD mask) override;
  HRESULT SetPictures(DWORD flags, long count, IUnknown** pictures) override;

  // ---- The control base's operations --------------------------------------------------------------
  HRESULT Render(Dib* target, const RECT* area, const POINT* offset) override;
  LRESULT OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnLButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnRButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnRButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnKillFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnCaptureChanged(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  long RecalcLayout() override;
  HRESULT GetPreferredSize(SIZE* out) override;
  HRESULT GetMinimumSize(SIZE* out) override;
  HRESULT OnLinkedChange(NorvLinkRecord* record, long cookie) override;

  long press_count() const { return press_count_; }

 private:
  bool toggle() { return GetType() == kTypeToggleButton; }
  bool tracks_mouse() const { return attribute_state().class_flag != 0; }
  void BecomePushButton();
  // The face pictures' picture by the state: down when on, excited (of three) when excited,
  // else up.
  IUnknown* FacePicture() const;
  void RenderLookFace(Dib* target, POINT origin, LookOffset offset, int bevel_sign);
  void RenderContent(Dib* target, POINT origin, LookOffset offset);
  // Ends one tracked press: the capture goes when none is left.
  void EndTrackedPress(HWND hwnd);

  long press_count_ = 0;
  bool right_pressed_ = false;
  bool left_pressed_ = false;
  bool radio_ = false;
  std::int32_t text_over_pictures_ = 0;
  std::int32_t attribute68_ = 0;
  // The state word when the current left press began.
  DWORD saved_state_ = 0;
  // Face pictures as the host gave them: the host keeps the array and the pictures.
  IUnknown** face_pictures_ = nullptr;
  long face_count_ = 0;
};

}  // namespace ctlkit
