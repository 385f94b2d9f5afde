// NorvDigitBox: the numeric jog control, an edit string box whose edit text takes numbers. Its
// value is an integer or has a fixed count of decimals and stays inside a range; the Up and Down
// keys and a press dragged past the box's top or bottom edge step it, the pointer warped back.
#pragma once

#include <cstdint>

#include "edit/norv_edit_string_box.h"

namespace ctlkit {

inline constexpr long kAttrDigitMaximum = 15;
inline constexpr long kAttrDigitMinimum = 16;
inline constexpr long kAttrDigitReportSteps = 63;
inline constexpr long kAttrDecimals = 65;
// Decimals from this count on are refused.
inline constexpr std::int32_t kDigitBoxDecimalsLimit = 40;

class NorvDigitBox final : public NorvEditStringBox {
 public:
  NorvDigitBox(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  long GetInt() override;
  HRESULT SetInt(long value) override;
  HRESULT GetDouble(double* out) override;
  HRESULT SetDouble(double value) override;
  HRESULT GetText(char*, long) override { return E_NOTIMPL; }
  HRESULT SetText(const char*) override { return E_NOTIMPL; }

  LRESULT OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnLButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnKeyDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnKillFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  void PlaceEditText(long* x, long* y) override;

  // Moves the value by `count` steps (of one unit of the last decimal) up or down.
  void Step(long count, bool up);

 private:
  // The edit text as wide as the longer end of the range with its decimals.
  void FitFieldWidth();
  // Steps by the distance of the pointer's height from the press height.
  void StepToPressHeight(LONG y);

  std::int32_t decimals_ = 0;
  std::int32_t maximum_ = INT32_MAX;
  std::int32_t minimum_ = INT32_MIN;
  POINT press_point_{0, 0};
  std::int32_t report_steps_ = 1;
};

}  // namespace ctlkit
