// NorvSlider: the value slider of the library. It keeps its value as a fraction of its range and
// reads the integer from it, linearly or on a logarithmic scale; the user drags its knob or
// presses beside it to step, with an auto-repeat while the button is held. Hosts hear of presses,
// drags and releases through their sink; the slider follows the control it is linked from.
#pragma once

#include <cstdint>

#include "control/sequence_name.h"
#include "ctlkit/com_ref.h"
#include "ctlkit/control_base.h"

namespace ctlkit {

// Slider attributes beside the base's.
inline constexpr long kAttrMaximum = 15;
inline constexpr long kAttrMinimum = 16;
inline constexpr long kAttrHorizontal = 44;
inline constexpr long kAttrReversed = 55;
inline constexpr long kAttrDragScale = 64;
inline constexpr long kAttrNoTrack = 76;
inline constexpr long kAttrLogarithmic = 84;
inline constexpr long kAttrSliderStyle = 88;
// Bits of the style flags: the square look, and the orientation and reversal recorded at save.
inline constexpr std::int32_t kSliderSquare = 0x1;
inline constexpr std::int32_t kSliderSavedVertical = 0x2;
inline constexpr std::int32_t kSliderSavedReversed = 0x4;

// SetPictures flag of the knob pictures.
inline constexpr DWORD kKnobPictures = 0x1;
// The library's built-in knob pictures ("DIBs"), for horizontal and vertical sliders.
inline constexpr WORD kHorizontalKnobResource = 139;
inline constexpr WORD kVerticalKnobResource = 140;
// The auto-repeat timer of a press beside the knob, and its periods.
inline constexpr UINT_PTR kSliderRepeatTimer = 0xFEED;
inline constexpr UINT kSliderFirstRepeat = 500;
inline constexpr UINT kSliderRepeat = 50;

// Parts of the slider a point lies on.
enum SliderPart : long { kPartOutside = 0, kPartKnob = 1, kPartDecrease = 4, kPartIncrease = 5 };

class NorvSlider final : public NorvControl {
 public:
  NorvSlider(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  // ---- INorvControl -----------------------------------------------------------------------------
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  long GetInt() override;
  HRESULT SetInt(long value) override;
  HRESULT GetDouble(double* out) override;
  HRESULT SetDouble(double value) override;
  HRESULT SetPictures(DWORD flags, long count, IUnknown** pictures) override;
  HRESULT CreateWindow(HWND parent, long x, long y) override;
  HRESULT Save(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;

  // ---- The control base's operations --------------------------------------------------------------
  HRESULT Render(Dib* target, const RECT* area, const POINT* offset) override;
  LRESULT OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnTimer(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnLButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnRButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnRButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  HRESULT GetPreferredSize(SIZE* out) override;
  HRESULT GetMinimumSize(SIZE* out) override;
  HRESULT OnLinkedChange(NorvLinkRecord* record, long cookie) override;

  // The panel picture sequence shown (empty: none), and showing another one by name: E_FAIL, and
  // nothing changes, when the panel's site cannot have it.
  const SequenceName& sequence() const { return sequence_; }
  HRESULT UseSequence(const char* name);

  // The part of the control under a client point.
  SliderPart HitTestPart(POINT point);
  SIZE GetKnobSize();
  // Moves the position by the drag from the press point to `point`.
  void TrackTo(POINT point, POINT press);

  bool vertical() const { return vertical_; }

 private:
  double range() const { return double(std::int64_t(maximum_) - minimum_); }
  // The logarithmic scale needs a minimum above 0; below that the slider maps linearly.
  bool log_scale() const { return logarithmic_ != 0 && minimum_ > 0; }
  bool square() const { return (look().reserved1 & kSliderSquare) != 0; }
  bool reversed_drawing() const { return reversed_ != 0; }
  // Stores a new fraction: repaints and tells the linked control when it changed.
  void StorePosition(double fraction);
  // One step beside the knob, toward the pressed part's end, while the cursor stays on it.
  void Step(HWND hwnd);
  SIZE FaceSize() const { return minimum_size_; }
  void ReplaceBuiltInKnob();
  void RenderDrawnKnob(Dib* target, POINT origin);
  void RenderPictureKnob(Dib* target, POINT origin, IUnknown* picture, INorvBitmap* bitmap, bool host_picture);

  double position_ = 0.0;
  double position_at_press_ = 0.0;
  std::int32_t maximum_ = 0x7FFFFF;
  std::int32_t minimum_ = 0;
  double drag_scale_ = 0.0;
  std::int32_t reversed_ = 0;
  bool vertical_ = false;
  POINT press_point_{0, 0};
  SliderPart pressed_part_ = kPartOutside;
  std::int32_t logarithmic_ = 0;
  std::int32_t no_track_ = 0;
  // Knob pictures as the host gave them: the host keeps the array and the pictures.
  IUnknown** knob_pictures_ = nullptr;
  long knob_count_ = 0;
  // The built-in knob of the orientation, given as the knob picture; none when the library
  // carries no such picture.
  ComRef<IPixvertImage> built_in_knob_;
  IUnknown* built_in_list_[1] = {nullptr};
  // A panel picture sequence shown instead of the knob, one frame per value.
  SequenceName sequence_;
};

}  // namespace ctlkit
