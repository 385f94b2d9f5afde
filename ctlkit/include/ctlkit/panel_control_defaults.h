// NorvControlImpl: what a panel answers as a control. A panel is not a NorvControl, yet it sits in
// other panels and is moved, sized, hidden, highlighted and invalidated by its host like one; this
// base gives those window operations the control's meaning and answers the rest as not
// implemented. The panel supplies its IUnknown, CreateWindow, Save, Load and Paint, sets the
// window it made, and hands the messages its window procedure leaves to HandleDefault.
#pragma once

#include <atomic>

#include "ctlkit/control.h"

namespace ctlkit {

// The timer and period of a panel's hover highlight.
inline constexpr UINT_PTR kPanelExcitementTimer = 4096;
inline constexpr UINT kPanelExcitementPeriod = 100;

class NorvControlImpl : public INorvControl {
 public:
  NorvControlImpl() = default;
  NorvControlImpl(const NorvControlImpl&) = delete;
  NorvControlImpl& operator=(const NorvControlImpl&) = delete;

  HRESULT SetLink(INorvControl*, long) override { return E_NOTIMPL; }
  // Only the owning panel (id 23).
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  HRESULT Save(IStorage*) override { return E_NOTIMPL; }
  HRESULT Load(IStorage*) override { return E_NOTIMPL; }
  HRESULT SetRedraw(BOOL on) override;
  // Kinds 0 and 1: the window's size, or the stored size while there is no window.
  HRESULT GetSize(long kind, SIZE* out) override;
  HRESULT SetSize(long kind, const SIZE* size) override;
  HRESULT GetPosition(POINT* out) override;
  HRESULT SetPosition(const POINT* position) override;
  HRESULT GetRect(RECT* out) override;
  HRESULT SetNotify(IUnknown*) override { return E_NOTIMPL; }
  DWORD GetState() override { return state_; }
  HRESULT SetState(DWORD bits, DWORD mask) override;
  long GetInt() override { return 0; }
  HRESULT SetInt(long) override { return E_NOTIMPL; }
  HRESULT GetDouble(double*) override { return E_NOTIMPL; }
  HRESULT SetDouble(double) override { return E_NOTIMPL; }
  HRESULT GetText(char*, long) override { return E_NOTIMPL; }
  HRESULT SetText(const char*) override { return E_NOTIMPL; }
  long GetType() override { return -1; }
  HRESULT Invalidate(const RECT* area, BOOL update_now) override;
  HRESULT DestroyWindow() override;
  HRESULT SetPictures(DWORD, long, IUnknown**) override { return E_NOTIMPL; }
  virtual ~NorvControlImpl();

  // The panel's window procedure passes what it does not handle here: the hover highlight ends
  // on a timer tick once the cursor has left the panel; then default processing.
  LRESULT HandleDefault(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  HWND window() const { return hwnd_.load(); }
  void set_window(HWND hwnd) { hwnd_ = hwnd; }
  // The size kept for GetSize and SetSize while there is no window.
  SIZE stored_size() const { return SIZE{width_, height_}; }
  void set_stored_size(SIZE size) {
    width_ = size.cx;
    height_ = size.cy;
  }
  INorvPanel* parent_panel() const { return parent_panel_; }
  // Kept for the panel; these defaults do not use them.
  long panel_values[2] = {0, 0};

 private:
  std::atomic<HWND> hwnd_{nullptr};
  DWORD state_ = 0;
  BOOL redraw_ = TRUE;
  HRGN pending_ = nullptr;
  LONG width_ = 0;
  LONG height_ = 0;
  INorvPanel* parent_panel_ = nullptr;
  BOOL painting_ = FALSE;
};

}  // namespace ctlkit
