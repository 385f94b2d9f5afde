// The box's window: painting the slab with the text and placing the buttons, mouse messages
// handed to the button under the pointer (a click elsewhere beeps, or closes a box without
// buttons), the keys that press buttons or move the focus mark, and the own sink's events.
#include <cctype>
#include <cstring>

#include "message_box/norv_message_dialog.h"
#include "norv/utf8_text.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

constexpr WPARAM kTab = 9;
constexpr WPARAM kEnter = 13;
constexpr WPARAM kEscape = 27;

// Compares byte by byte through toupper.
bool SameTextIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  // One text has ended here, and they are equal only if both have: "Can" does not match "Cancel".
  return *a == *b;
}

// Whether the typed character (a code point) is the first character of the text, either case.
// The first character is read whole, so "Übernehmen" is ü, and a character beyond ASCII never
// stands for the letter its low byte would be.
bool StartsWithLetter(const char* text, WPARAM character) {
  namespace platform = norv::platform;
  // A text without a first character matches no key, and values above the last Unicode code point
  // are refused before the cast.
  const platform::TextChar first = platform::char_at(text, 0);
  return first.bytes > 0 && character <= 0x10FFFF &&
         platform::lower_case_char(first.code) == platform::lower_case_char(char32_t(character));
}

}  // namespace

LRESULT CALLBACK NorvMessageDialog::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // ShowModal stores the pointer only after CreateWindowExA has returned, and WM_DESTROY clears
  // it, so messages during creation and after destruction get the default handling.
  auto* box = reinterpret_cast<NorvMessageDialog*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
  if (box == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
  return box->OnMessage(hwnd, message, wparam, lparam);
}

int NorvMessageDialog::FirstShown() const {
  for (int i = 0; i < kButtons; ++i)
    if (shown_[std::size_t(i)]) return i;
  // Also the answer when no button is shown; shown_count_ tells the two cases apart.
  return 0;
}

int NorvMessageDialog::IndexOf(INorvControl* control) const {
  for (int i = 0; i < kButtons; ++i)
    if (control != nullptr && buttons_[std::size_t(i)] == control) return i;
  return -1;
}

bool NorvMessageDialog::ShownButtonUnder(HWND hwnd, LPARAM lparam, HWND* button) const {
  POINT point;
  SplitPointParam(&point, lparam);
  HWND child = ChildWindowFromPoint(hwnd, point);
  // The call gives the window itself for a point on the bare slab and null for one outside, which
  // the mouse capture lets through. Neither is a button.
  if (child == nullptr || child == hwnd) return false;
  *button = child;
  return true;
}

LRESULT NorvMessageDialog::OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND button = nullptr;
  switch (message) {
    case WM_PAINT: OnPaint(hwnd); return 0;
    // Non-zero says the background is dealt with, so nothing is wiped before OnPaint copies the
    // finished picture.
    case WM_ERASEBKGND: return -1;
    case WM_MOUSEMOVE:
      // ShowModal captures the mouse for the box, so the buttons under the pointer have to be
      // handed their messages from here.
      if (ShownButtonUnder(hwnd, lparam, &button)) PostMessageA(button, message, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (ShownButtonUnder(hwnd, lparam, &button)) {
        PostMessageA(button, message, 0, 0);
        return 0;
      }
      if (shown_count_ > 0)
        MessageBeep(MB_ICONEXCLAMATION);
      else
        PostMessageA(hwnd, WM_CLOSE, 0, 0);  // a box without buttons closes at any click
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (ShownButtonUnder(hwnd, lparam, &button)) PostMessageA(button, message, 0, 0);
      return 0;
    case WM_CHAR: OnKey(wparam); return 0;
    case WM_DESTROY:
      // Later messages of this window now bypass the box. done_ ends the modal loop, and the null
      // hwnd_ keeps RunLoop from destroying the window again and lets a later show start.
      SetWindowLongPtrA(hwnd, GWL_USERDATA, 0);
      done_ = true;
      hwnd_ = nullptr;
      // Comes after the last use of a member, since the reference given back could be the last
      // one.
      Release();  // the window's reference
      return DefWindowProcA(hwnd, message, wparam, lparam);
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

void NorvMessageDialog::OnPaint(HWND hwnd) {
  HCURSOR cursor = cursors_ != nullptr ? cursors_->GetCursor(0) : nullptr;
  SetCursor(cursor != nullptr ? cursor : LoadCursorA(nullptr, IDC_ARROW));
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc != nullptr && background_ != nullptr) {
    // Text goes onto a copy, so background_ stays bare for the next paint.
    std::unique_ptr<Dib> face = background_->Clone();
    LONG y = 5;
    for (const Line& line : lines_) {
      line.renderer->DrawToDib(face->GetInfo(), face->GetBits(), (content_width_ - line.size.cx) / 2, y);
      y += line.size.cy;
    }
    if (shown_count_ > 0) {
      LONG row = 0;
      SIZE minimum{};
      for (int i = 0; i < kButtons; ++i)
        if (shown_[std::size_t(i)] && SUCCEEDED(buttons_[std::size_t(i)]->GetSize(kSizeMinimum, &minimum)))
          row += minimum.cx;
      // Centres the row with gaps of 10. With a content width of 200 and two buttons 60 wide, x is
      // (200 - 20 - 120 + 10) / 2 = 35; the second starts at 105 and ends at 165, leaving 35 on
      // the right.
      LONG x = (content_width_ - 10 * shown_count_ - row + 10) / 2;
      y += 4;
      for (int i = 0; i < kButtons; ++i) {
        if (!shown_[std::size_t(i)]) continue;
        INorvControl* each = buttons_[std::size_t(i)];
        const POINT at{x, y};
        // ShowModal creates the buttons at 0, 0; they get their real place here, at each paint.
        each->SetPosition(&at);
        if (SUCCEEDED(each->GetSize(kSizeMinimum, &minimum))) x += minimum.cx;
        x += 10;
      }
    }
    const RECT& area = ps.rcPaint;
    face->PutToDC(dc, area.left, area.top, area.left, area.top, area.right - area.left, area.bottom - area.top);
  }
  EndPaint(hwnd, &ps);
}

void NorvMessageDialog::OnKey(WPARAM character) {
  int matches = 0, match = -1;
  for (int i = 0; i < kButtons; ++i) {
    if (!shown_[std::size_t(i)]) continue;
    // Starts as zeros, so a read that writes nothing leaves an empty text.
    char text[kLookTextMax + 1] = {};
    buttons_[std::size_t(i)]->GetAttribute(kAttrText, text);
    const bool letter = StartsWithLetter(text, character);
    // Goes by the present text, not the command: a button SetButton renamed from "Cancel" no
    // longer answers Escape.
    const bool escape = character == kEscape && SameTextIgnoringCase(text, "Cancel");
    if (letter || escape) {
      ++matches;
      match = i;
    }
  }
  // A character that fits several buttons presses none: with "Retry" and "Remove" shown, r does
  // nothing.
  if (matches == 1) {
    Press(match);
  } else if (shown_count_ == 1) {
    if (character == kEnter) Press(FirstShown());
  } else if (shown_count_ >= 2) {
    if (character == kTab) {
      int next = focused_;
      // Ends because at least two buttons are shown. With only 0 and 3 shown, Tab goes from 0 past
      // 1 and 2 to 3, then wraps to 0.
      do next = (next + 1) % kButtons;
      while (!shown_[std::size_t(next)]);
      MoveFocus(next);
    } else if (character == kEnter) {
      Press(focused_);
    }
  }
}

void NorvMessageDialog::MoveFocus(int index) {
  buttons_[std::size_t(focused_)]->SetState(0, kStateHighlighted | kStateExcited);
  buttons_[std::size_t(index)]->SetState(kStateHighlighted, kStateHighlighted);
  focused_ = index;
}

// Takes the same way as a mouse click, through the sink. The button keeps its pressed state until
// the next show clears it.
void NorvMessageDialog::Press(int index) {
  INorvControl* button = buttons_[std::size_t(index)];
  button->SetState(kStateOn, kStateOn);
  button->Invalidate(nullptr, TRUE);
  if (sink_ != nullptr) sink_->OnClick(button);
}

HRESULT NorvMessageDialog::OnButtonClick(INorvControl* button) {
  std::int32_t command = 0;
  if (button != nullptr && SUCCEEDED(button->GetAttribute(kAttrCommandId, &command))) result_ = command;
  // Posted, not sent, so the window and its buttons are not destroyed while the button is still in
  // this call. ShowModal reads result_ once the loop ends; it stays 0 when no button was pressed.
  if (hwnd_ != nullptr) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
  return S_OK;
}

HRESULT NorvMessageDialog::OnButtonHover(INorvControl* button) {
  const int index = IndexOf(button);
  if (index < 0 || !shown_[std::size_t(index)]) {
    // Not one of the shown buttons: the mark goes back to the first one offered.
    focused_ = FirstShown();
  } else if (index != focused_) {
    // The pointer and Tab move the same mark, so with several buttons Enter presses the one last
    // hovered.
    MoveFocus(index);
  }
  return E_FAIL;
}

}  // namespace ctlkit
