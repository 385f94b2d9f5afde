// The edit string box's face and input: where the edit text's window lies in the body, the body
// drawn by state, presses handed to the edit text, the excitement, and the edit's focus turned
// into the host's events.
#include <algorithm>

#include "control/picture_draw.h"
#include "ctlkit/render_engine.h"
#include "edit/norv_edit_string_box.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// The casts keep the low 16 bits, so a negative coordinate survives the packing: -3 travels as
// 0xFFFD and reads back as -3 when taken as a signed 16-bit value.
LPARAM ParamOf(POINT point) { return MAKELPARAM(WORD(std::int16_t(point.x)), WORD(std::int16_t(point.y))); }

}  // namespace

void NorvEditStringBox::PlaceEditText(long* x, long* y) {
  *x = 0;
  *y = 0;
  // Render still adds x and y to its origin when there is no edit text, so they are zeroed before
  // this return.
  if (!edit_) return;
  const LookBlock& look = this->look();
  const POINT body = area_offset();
  const LONG body_width = minimum_size_.cx, body_height = minimum_size_.cy;
  const long text_width = edit_->GetTextWidth();
  SIZE edit_size{};
  edit_->GetSize(&edit_size);
  // A text a little wider than the edit's window widens it, up to the requested width.
  if (text_width + 2 > edit_size.cx && text_width + 2 < look.handle_width - 2 * look.border_x &&
      text_width + 1 != edit_size.cx) {
    SIZE wider{LONG(text_width + 2), edit_size.cy};
    edit_->SetSize(&wider);
    // Read again because the vertical centring and the check against the right edge below need the
    // size the edit really took.
    edit_->GetSize(&edit_size);
  }
  long offset;
  // The low two bits choose the side; the rest of the field carries kEditBoxAlignmentMark. In a
  // body of 170 with edge 5, a 50 pixel text is centred at 60 and right-aligned at 110. The lower
  // bounds keep a text wider than the body from starting left of it.
  switch (std::uint32_t(style_.alignment) & 3) {
    case 1: offset = std::max<long>(look.edge_size, look.border_x - 2); break;
    case 0: offset = std::max<long>(0, (body_width - text_width) / 2); break;
    default: offset = std::max<long>(0, body_width - 2 * look.edge_size - text_width); break;
  }
  *x = offset + body.x;
  *y = std::max<long>((body_height - edit_size.cy) / 2, look.border_y - 2) + body.y;
  edit_->MoveWindow(*x, *y, -1, -1);
  // Cuts an edit that would run past the right border. With the body at 0, 100 wide and border 4,
  // the limit is 92, so an edit at 60 and 50 wide shrinks to 32. The second test prevents a zero
  // or negative width.
  const long right = body.x + body_width - 2 * look.border_x;
  if (*x + edit_size.cx > right && right - *x > 0) {
    SIZE narrower{LONG(right - *x), edit_size.cy};
    edit_->SetSize(&narrower);
  }
}

HRESULT NorvEditStringBox::Render(Dib* target, const RECT* area, const POINT* offset) {
  if (target == nullptr || offset == nullptr) return E_INVALIDARG;
  long edit_x = 0, edit_y = 0;
  // Placement is redone on each drawing, so the edit follows changes of text and size without a
  // separate layout call.
  PlaceEditText(&edit_x, &edit_y);
  const LookBlock& look = this->look();
  const POINT origin = *offset;
  std::int32_t kind = kPictureUp;
  COLORREF face = look.face_colour;
  // The order of the tests is the precedence: a ghosted box looks ghosted even while focused or
  // excited, and focus hides excitement.
  if (state_ & kStateGhosted) {
    kind = kPictureGhosted;
    face = look.face_colour_dimmed;
  } else if (state_ & kStateFocused) {
    kind = kPictureDown;
    face = look.face_colour_pressed;
  } else if (state_ & kStateExcited) {
    kind = kPictureExcited;
    face = look.face_colour_excited;
  }
  if (look.text[0] != '\0') {
    if (INorvTextRenderer* caption = text_renderer()) {
      caption->SetColor((state_ & kStateExcited) ? look.text_colour_excited : look.text_colour);
      caption->DrawToDib(target->GetInfo(), target->GetBits(), origin.x + content_offset().x,
                         origin.y + content_offset().y);
    }
  }
  const POINT body{origin.x + area_offset().x, origin.y + area_offset().y};
  FetchedPicture named(pictures(), kind, attribute_state().panel);
  bool drew_picture = false;
  if (named.found()) {
    // The bitmap is tried first, then the picture. If neither draws, drew_picture stays false and
    // the render engine draws the body instead.
    if (named.bitmap() != nullptr) drew_picture = BlitBitmap(named.bitmap(), target, body.x, body.y, -1, -1, 0);
    if (!drew_picture && named.picture() != nullptr)
      drew_picture = DrawPicture(named.picture(), target, body.x, body.y, look.content_alpha & 0xFF, std::nullopt) != 0;
  }
  INorvRenderEngine* engine = render_engine();
  if (!drew_picture && engine != nullptr) {
    BITMAPINFOHEADER* header = &target->GetInfo()->bmiHeader;
    const LONG width = minimum_size_.cx, height = minimum_size_.cy;
    if (!frameless()) {
      engine->RelightRimPlain(header, target->GetBits(), body.x, body.y, width, height, height, 2, nullptr);
      engine->DrawRoundBevel(header, target->GetBits(), body.x, body.y, width, height, face, height, 1, nullptr);
    } else if (look.edge_size > 0) {
      engine->RelightRimPlain(header, target->GetBits(), body.x, body.y, width, height, look.edge_size,
                              (look.reserved1 & 1) ? 1 : 2, nullptr);
    }
  }
  if (!edit_) return S_OK;
  if (state_ & kStateGhosted)
    edit_->SetGhosted(TRUE);
  else
    edit_->SetExcited((state_ & kStateExcited) != 0);
  // PlaceEditText answers relative to the box, while the target may hold other things, so the
  // drawing origin is added here.
  const POINT at{origin.x + LONG(edit_x), origin.y + LONG(edit_y)};
  return edit_->Render(target->GetInfo(), target->GetBits(), area, &at);
}

// ---- Mouse ---------------------------------------------------------------------------------------

LRESULT NorvEditStringBox::OnLButtonDown(HWND hwnd, UINT, WPARAM wparam, LPARAM lparam) {
  const HWND edit_window = EditWindow();
  if (edit_window == nullptr) return 0;
  POINT screen;
  SplitPointParam(&screen, lparam);
  // Screen coordinates are the common ground: the point is tested against the box's window
  // rectangle and then converted for the edit's window.
  ClientToScreen(hwnd, &screen);
  RECT box{};
  GetWindowRect(hwnd, &box);
  if (PtInRect(&box, screen)) {
    // The edit text offers the press back to this window, which hands it on again; then the
    // edit text starts or moves the edit at that point.
    POINT inside = screen;
    ScreenToClient(edit_window, &inside);
    return SendMessageA(edit_window, WM_LBUTTONDOWN, wparam, ParamOf(inside));
  }
  // A press outside the box while its edit has the focus is turned into a Return key press and
  // release. They are posted, so they are handled after this handler has returned.
  if (GetFocus() == edit_window) {
    PostMessageA(edit_window, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(edit_window, WM_KEYUP, VK_RETURN, 0);
  }
  return 0;
}

LRESULT NorvEditStringBox::OnMouseMove(HWND hwnd, UINT, WPARAM wparam, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  // Moves outside the body neither start the excitement nor reach OnHover. They do arrive, because
  // the edit text holds the mouse capture during an edit and passes its moves on.
  if (point.x < 0 || point.y < 0 || point.x >= minimum_size_.cx || point.y >= minimum_size_.cy) return 0;
  if (!(state_ & kStateExcited)) {
    BeginExcitement(hwnd, 100);
    if (edit_) edit_->SetExcited(TRUE);
  }
  if (INorvNotify* sink = notify()) sink->OnHover(this, wparam, lparam);
  return 0;
}

// ---- Focus and state -----------------------------------------------------------------------------

LRESULT NorvEditStringBox::OnSetFocus(HWND hwnd, UINT, WPARAM, LPARAM) {
  // Only the edit text's focus, passed on, starts an edit; the box's own window taking the focus
  // does not (the edit text's window is the one that wants it).
  if (GetFocus() == hwnd) return 0;
  // Set directly and not through SetState, which takes this bit as an order to activate the edit
  // text and then strips it.
  state_ |= kStateFocused;
  Invalidate(nullptr, FALSE);
  if (INorvNotify* sink = notify()) sink->OnDown(this);
  return 0;
}

LRESULT NorvEditStringBox::OnKillFocus(HWND hwnd, UINT, WPARAM, LPARAM) {
  // Pairs with OnSetFocus: the end is reported only for an edit whose start was, so a stray loss
  // of focus raises no OnClick.
  if (!(state_ & kStateFocused)) return 0;
  // Cleared before the host and the linked controls are called, so they find the box no longer
  // focused.
  state_ &= ~kStateFocused;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (INorvNotify* sink = notify()) sink->OnClick(this);
  NotifyLinked(nullptr);
  return 0;
}

// The focus bit is a request passed to the edit text. The bit in state_ changes later, when the
// edit's own focus messages reach OnSetFocus and OnKillFocus, so it is removed from bits and mask
// before the base sees them.
HRESULT NorvEditStringBox::SetState(DWORD bits, DWORD mask) {
  if ((mask & kStateFocused) && edit_ && EditWindow() != nullptr) {
    if (bits & kStateFocused)
      edit_->Activate(TRUE, select_all_);
    else if (GetFocus() == EditWindow())
      edit_->Activate(FALSE, TRUE);
  }
  mask &= ~kStateFocused;
  bits &= ~kStateFocused;
  const DWORD before = state_;
  const HRESULT result = mask != 0 ? NorvControl::SetState(bits, mask) : S_OK;
  if (edit_) {
    edit_->SetDisabled((state_ & kStateDisabled) != 0);
    if (state_ != before) PassColours();
  }
  return result;
}

}  // namespace ctlkit
