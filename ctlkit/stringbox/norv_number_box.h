// NorvNumberBox: a string box that holds a number. Its text sits at the right; the arrow keys
// and an up or down drag step the value, and the end of an edit brings it into the box's range
// with the decimals it was typed with.
#pragma once

#include <cstdint>

#include "stringbox/norv_string_box.h"

namespace ctlkit {

inline constexpr long kAttrReportSteps = 63;
// Characters a number box takes.
inline constexpr std::uint32_t kNumberBoxLength = 12;
// How far the pointer moves up or down for one drag step.
inline constexpr LONG kNumberBoxDragStep = 5;

class NorvNumberBox final : public NorvStringBox {
 public:
  NorvNumberBox(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  long GetInt() override;
  HRESULT SetInt(long value) override;
  HRESULT SetDouble(double value) override;

  LRESULT OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnKillFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnKeyDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  // One step of the value up (+1) or down (-1): 0.01 for a text with a decimal point, else 1,
  // inside the range.
  void StepValue(int direction);

 private:
  // Brings the text's value into the range, keeping its decimals.
  void ClampText();

  std::int32_t minimum_ = INT32_MIN;
  std::int32_t maximum_ = INT32_MAX;
  POINT press_point_{0, 0};
  POINT last_drag_point_{0, 0};
  std::int32_t report_steps_ = 0;
};

}  // namespace ctlkit
