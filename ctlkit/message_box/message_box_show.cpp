// Showing the box: its size, its place on the screen, its window and buttons, the screen under
// it with the slab and shadow drawn on, and its modal loop.
#include <algorithm>

#include "control/modal_loop.h"
#include "ctlkit/render24.h"
#include "message_box/norv_message_dialog.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

SIZE SizeOf(INorvControl* control, long kind) {
  SIZE size{0, 0};
  if (FAILED(control->GetSize(kind, &size))) size = SIZE{0, 0};
  return size;
}

}  // namespace

POINT PlaceMessageBox(SIZE screen, POINT at, SIZE box, SIZE shadow) {
  LONG x = at.x, y = at.y;
  if (x < 0) {
    // Screens side by side: centred on the first, assuming each is about 7:4 or narrower.
    const int screens = int(double(screen.cx) / double(std::max<LONG>(screen.cy, 1)) * 4.0 / 7.0 + 1.0);
    x = screen.cx / (2 * std::max(screens, 1));
  }
  x -= box.cx / 2;
  if (x < 0) x = 0;
  if (y < 0) y = (screen.cy - box.cy) / 2;
  if (x + box.cx + shadow.cx > screen.cx) x = screen.cx - box.cx - shadow.cx;
  if (y + box.cy + shadow.cy > screen.cy) y = screen.cy - box.cy - shadow.cy;
  return POINT{x, y};
}

SIZE NorvMessageDialog::Measure() {
  LONG widest = 0, height = 0;
  for (const Line& line : lines_) {
    widest = std::max(widest, LONG(line.size.cx));
    height += line.size.cy;
  }
  SIZE box{widest + 20, height + 10};
  if (flags_ != 0 && !(flags_ & kMessageBoxNoRowInSize)) {
    LONG row = 0, tallest = 0;
    for (INorvControl* button : buttons_) {
      const SIZE minimum = SizeOf(button, kSizeMinimum);
      row += minimum.cx;
      tallest = std::max(tallest, LONG(minimum.cy));
    }
    box.cx = std::max(box.cx, row + 40);
    box.cy += tallest + 10;
  }
  content_width_ = box.cx;
  return box;
}

HRESULT NorvMessageDialog::Show(long x, long y, DWORD flags, long* result) {
  return ShowModal(GetFocus(), x, y, flags, result);
}

HRESULT NorvMessageDialog::ShowModal(HWND owner, long x, long y, DWORD flags, long* result) {
  if (result == nullptr) return E_POINTER;
  // One show at a time.
  if (hwnd_ != nullptr) return E_FAIL;
  HDC screen_dc = GetDC(nullptr);
  const SIZE screen = screen_dc != nullptr
                          ? SIZE{GetDeviceCaps(screen_dc, HORZRES), GetDeviceCaps(screen_dc, VERTRES)}
                          : SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  flags_ = flags;
  SIZE box = Measure();
  const SIZE shadow{look().shadow_x, look().shadow_y};
  const auto coordinate = [](long value) { return LONG(std::clamp<long>(value, -0x40000000L, 0x40000000L)); };
  position_ = PlaceMessageBox(screen, POINT{coordinate(x), coordinate(y)}, box, shadow);
  owner_ = owner;
  done_ = false;
  result_ = 0;

  HWND hwnd = CreateWindowExA(0, kNorvMessageBoxClass, "NorvMessageBox", WS_POPUP, position_.x, position_.y,
                              box.cx + shadow.cx + 4, box.cy + shadow.cy + 4, owner, nullptr,
                              ComUtilsGetModuleInstance(), nullptr);
  if (hwnd == nullptr) {
    if (screen_dc != nullptr) ReleaseDC(nullptr, screen_dc);
    return E_FAIL;
  }
  hwnd_ = hwnd;
  AddRef();  // the window's, given back when it is destroyed
  SetWindowLongPtrA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));

  shown_count_ = 0;
  shown_.fill(false);
  for (int i = 0; i < kButtons; ++i) {
    INorvControl* button = buttons_[std::size_t(i)];
    // A button pressed by a key in an earlier show would still look down.
    button->SetState(0, kStateOn);
    button->SetState(0, kStateHighlighted | kStateExcited);
    if (!(flags & (DWORD(1) << i))) continue;
    if (FAILED(button->CreateWindow(hwnd, 0, 0))) continue;
    button->SetState(0, kStateExcited);
    // The buttons' references count on the sink, not on the box.
    button->SetNotify(static_cast<INorvNotify*>(sink_));
    shown_[std::size_t(i)] = true;
    ++shown_count_;
  }
  // The focus mark starts on the first button offered, so Enter answers only what was offered.
  focused_ = FirstShown();
  if (shown_count_ > 0) buttons_[std::size_t(focused_)]->SetState(kStateHighlighted, kStateHighlighted);

  LONG row = 10;
  for (INorvControl* button : buttons_) row += 5 + SizeOf(button, kSizeHandle).cx;
  if (box.cx < row) {
    const LONG grow = row - box.cx;
    content_width_ += grow;
    box.cx = row;
    RECT r{};
    GetWindowRect(hwnd, &r);
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left + grow, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  background_.reset();
  if (screen_dc != nullptr) {
    background_ = std::make_unique<Dib>();
    background_->GetFromDC(screen_dc, position_.x, position_.y, box.cx + shadow.cx + 4, box.cy + shadow.cy + 4);
    BITMAPINFOHEADER* header = &background_->GetInfo()->bmiHeader;
    RenderPopupSlab(header, background_->GetBits(), shadow.cx - 4, shadow.cy - 4, box.cx + 8, box.cy + 8, 0, 8,
                    look().shadow_alpha, 1);
    if (render_engine_ != nullptr)
      render_engine_->DrawRoundBevel(header, background_->GetBits(), 0, 0, box.cx, box.cy, look().slab_colour,
                                     look().edge_rounding, 1, nullptr);
    ReleaseDC(nullptr, screen_dc);
  }

  SetCapture(hwnd);
  SetFocus(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  AddRef();  // held until the show ends
  RunLoop();
  *result = result_;
  background_.reset();
  Release();
  return S_OK;
}

void NorvMessageDialog::RunLoop() {
  RunModalLoop(done_);
  // Ended by a quit or an error: the window goes with the show.
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

}  // namespace ctlkit
