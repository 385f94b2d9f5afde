// The edit string box as an object: the edit text it owns, attributes, sizes, values and text
// through the edit text, the control it follows and its "NorvStringBoxAttributes" stream.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ctlkit/classes.h"
#include "edit/norv_edit_string_box.h"
#include "edit/norv_edit_text.h"
#include "win/user.h"

namespace ctlkit {

namespace {

// Room for the text of any double printed with "%f".
constexpr std::size_t kDoubleText = 400;
// What the box reads of a text box it follows.
constexpr long kFollowedText = 2500;

}  // namespace

NorvEditStringBox::NorvEditStringBox(IUnknown* outer, HRESULT* hr) : NorvControl(outer, hr) {
  set_type(kTypeStringBox);
  look().edge_size = 5;
  // A negative handle size means that none was requested: GetMinimumSize then goes by the edit
  // text, and SetSize puts its defaults in place of it.
  look().handle_width = -1;
  look().handle_height = -1;
  // The colours start as the edit text's own until an attribute or a file gives others.
  style_.text = 0x000000;
  style_.high = 0x0000FF;
  style_.excited = 0xFF0000;
  // The mark lets Load tell an alignment written by this kind of box from a stream value without
  // it; the 1 is left alignment.
  style_.alignment = std::int32_t(kEditBoxAlignmentMark | 1);
  const HRESULT made = CreateObjectByClass(CLSID_NorvEditText, IID_INorvEditText, edit_.put_void());
  // hr is written only on failure, so an error already left there by the base constructor is not
  // overwritten by success.
  if (hr != nullptr && FAILED(made)) *hr = made;
  // Takes over the edit text's own font, so that attributes and Save report the font in use before
  // anyone has set one.
  if (edit_) {
    short size = 0, font_style = 0;
    edit_->GetFont(style_.face.data(), long(style_.face.size()), &size, &font_style);
    style_.size = size;
    style_.style = font_style;
  }
  const SIZE unset{-1, -1};
  NorvEditStringBox::SetSize(kSizeHandle, &unset);
}

NorvEditStringBox::~NorvEditStringBox() {
  // The edit text goes first, its windows with it, before the base destroys the box's window.
  edit_.reset();
}

ComUtilsObject* NorvEditStringBox::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* box = new (std::nothrow) NorvEditStringBox(outer, hr);
  if (box == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return box;
}

// Takes the topmost child window to be the edit's, so a second child placed above it would be
// mistaken for it. Null until the box has its window.
HWND NorvEditStringBox::EditWindow() const {
  const HWND hwnd = window();
  return hwnd != nullptr ? GetWindow(hwnd, GW_CHILD) : nullptr;
}

std::string NorvEditStringBox::EditText() const {
  if (!edit_) return {};
  // One byte more than the length, for the terminator. The buffer starts zeroed, so if nothing is
  // written into it the result is an empty string.
  std::vector<char> text(std::size_t(edit_->GetLength()) + 1);
  edit_->GetText(text.data(), long(text.size()));
  return text.data();
}

// The first three colours live in style_, the dimmed one in the look. The edit text does not see
// changes to either until this is called.
void NorvEditStringBox::PassColours() {
  if (edit_) edit_->SetColors(style_.text, style_.high, style_.excited, look().text_colour_dimmed);
}

void NorvEditStringBox::UpdateFont() {
  if (!edit_) return;
  edit_->SetFont(style_.face.data(), style_.size, style_.style);
  // Glyph widths change with the font, so the visible part is measured again from the first
  // character.
  edit_->ScrollTo(0, TRUE);
  const POINT body = area_offset();
  edit_->MoveWindow(body.x + minimum_size_.cy / 2, body.y + (frameless() ? 3 : 0), -1, -1);
  Invalidate(nullptr, FALSE);
}

// ---- Values and text -----------------------------------------------------------------------------

long NorvEditStringBox::GetInt() { return std::atol(EditText().c_str()); }

HRESULT NorvEditStringBox::SetInt(long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  return edit_ ? edit_->SetText(text) : E_FAIL;
}

HRESULT NorvEditStringBox::GetDouble(double* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = std::atof(EditText().c_str());
  return S_OK;
}

HRESULT NorvEditStringBox::SetDouble(double value) {
  char text[kDoubleText];
  // "%f" writes six decimals, so 1.5 becomes "1.500000".
  std::snprintf(text, sizeof text, "%f", value);
  return edit_ ? edit_->SetText(text) : E_FAIL;
}

HRESULT NorvEditStringBox::GetText(char* buffer, long size) {
  if (buffer == nullptr || size <= 0) return E_INVALIDARG;
  return edit_ ? edit_->GetText(buffer, size) : E_FAIL;
}

HRESULT NorvEditStringBox::SetText(const char* text) {
  if (!edit_) return E_FAIL;
  const HRESULT result = edit_->SetText(text);
  PassColours();
  Invalidate(nullptr, FALSE);
  return result;
}

// ---- Attributes ----------------------------------------------------------------------------------

HRESULT NorvEditStringBox::SetAttribute(long id, LONG_PTR value) {
  // Cases that break are repainted at the end; those that return have either repainted on their
  // own path, handed the id to the base, or changed nothing that is drawn.
  switch (id) {
    case kAttrBoxTextColor:
    case kAttrBoxTextColorHigh:
    case kAttrBoxTextColorExcited:
      (id == kAttrBoxTextColor ? style_.text : id == kAttrBoxTextColorHigh ? style_.high : style_.excited) =
          COLORREF(value);
      PassColours();
      break;
    case 28:
    case 29:
    case 30:
      if (edit_) edit_->InvalidateDigitGlyphs();
      return NorvControl::SetAttribute(id, value);
    case kAttrBoxFontName: {
      const auto* face = reinterpret_cast<const char*>(value);
      // Here value carries a pointer to the face name. A null or unchanged name is accepted
      // without rebuilding the font.
      if (face == nullptr || std::strcmp(face, style_.face.data()) == 0) return S_OK;
      CopyBounded(style_.face, face);
      UpdateFont();
      return S_OK;
    }
    case kAttrBoxFontSize:
    case kAttrBoxFontStyle: {
      std::int16_t& field = id == kAttrBoxFontSize ? style_.size : style_.style;
      if (value == field) return S_OK;
      // Keeps 15 bits, so the stored size or style is never negative: -1 is stored as 32767.
      field = std::int16_t(value & 0x7FFF);
      UpdateFont();
      return S_OK;
    }
    case 57:
    case 59: return S_OK;
    case kAttrEditBoxFrameless: frameless_ = std::int32_t(value); break;
    // Only two bits of the caller's value count, so 5 is stored as 1. GetAttribute takes the mark
    // off again.
    case kAttrEditBoxAlign: style_.alignment = std::int32_t(kEditBoxAlignmentMark | (std::uint32_t(value) & 3)); break;
    case kAttrEditBoxSpare: spare_ = std::int32_t(value); return S_OK;
    case kAttrEditBoxSelectAll: select_all_ = std::int32_t(value); return S_OK;
    case kAttrEditBoxStyleFlags:
      look().reserved1 = std::uint32_t(value);
      // Bit 0 of the flags doubles as the frameless switch: a value of 3 stores 3 in the look and
      // sets frameless_ to 1. Setting kAttrEditBoxFrameless alone leaves the flags as they were.
      frameless_ = std::int32_t(value & 1);
      break;
    default: return NorvControl::SetAttribute(id, value);
  }
  Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvEditStringBox::GetAttribute(long id, void* out) {
  // The edit text's current colours are copied into style_ first, because GetStyleAttribute below
  // answers from there.
  if ((id == kAttrBoxTextColor || id == kAttrBoxTextColorHigh || id == kAttrBoxTextColorExcited) && edit_)
    edit_->GetColors(&style_.text, &style_.high, &style_.excited);
  if (HRESULT result = S_OK; GetStyleAttribute(style_, id, out, &result)) return result;
  std::int32_t value = 0;
  switch (id) {
    // Succeeds without touching out, so the caller's variable keeps whatever it held.
    case 57:
    case 59:
    case 62: return S_OK;
    case kAttrEditBoxFrameless: value = frameless_; break;
    case kAttrEditBoxAlign: value = std::int32_t(std::uint32_t(style_.alignment) & ~kEditBoxAlignmentMark); break;
    case kAttrEditBoxSpare: value = spare_; break;
    case kAttrEditBoxSelectAll: value = select_all_; break;
    case kAttrEditBoxStyleFlags: value = std::int32_t(look().reserved1); break;
    // The box made its edit text from the library's own class, so the object is that class.
    case kAttrEditBoxEndKey: value = edit_ ? std::int32_t(static_cast<NorvEditText*>(edit_.get())->ended_by()) : 0; break;
    default: return NorvControl::GetAttribute(id, out);
  }
  if (out == nullptr) return E_INVALIDARG;
  std::memcpy(out, &value, sizeof value);
  return S_OK;
}

// ---- Window and sizes ----------------------------------------------------------------------------

HRESULT NorvEditStringBox::CreateWindow(HWND parent, long x, long y) {
  if (window() != nullptr) return E_FAIL;
  // WS_CLIPCHILDREN keeps the box's own painting out of the edit's window, which lies inside it.
  const HWND hwnd = CreateControlWindow(parent, x, y, WS_CLIPCHILDREN | WS_TABSTOP, "NORVSTRING");
  if (hwnd == nullptr) return E_FAIL;
  const SIZE window_size = size();
  if (edit_) edit_->Create(hwnd, 10, 0, window_size.cx, window_size.cy);
  const SIZE requested{look().handle_width, look().handle_height};
  // Repeated now that the edit has a window to be placed. A handle size that is still negative
  // becomes the default again.
  SetSize(kSizeHandle, &requested);
  RecalcLayout();
  ApplyWindowRegion();
  return S_OK;
}

HRESULT NorvEditStringBox::SetSize(long which, const SIZE* size) {
  if (size == nullptr) return E_FAIL;
  // Works on a copy, since defaults may replace parts of the caller's size; the base receives the
  // completed request.
  SIZE request = *size;
  if (which == kSizeHandle) {
    if (request.cx <= 0) request.cx = 170;
    if (request.cy <= 0) request.cy = frameless() ? 24 : 18;
    const POINT body = area_offset();
    if (edit_) {
      // These margins mirror the ones in GetMinimumSize and have to change together with them. A
      // framed 170 by 18 gives an edit 150 wide, and adding 20 returns 170; a frameless 170 by 24
      // gives 166 by 18, and adding 4 and 6 returns the same size.
      if (frameless())
        edit_->MoveWindow(body.x + 2, body.y + 6, request.cx - 4, request.cy - 6);
      else
        edit_->MoveWindow(body.x + 10, body.y, request.cx - 20, request.cy);
    }
  }
  RecalcLayout();
  return NorvControl::SetSize(which, &request);
}

HRESULT NorvEditStringBox::GetMinimumSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  // A named picture fixes the size outright; neither the edit text nor the handle size is then
  // considered.
  if (NamedPictureSize(kPictureUp, out)) return S_OK;
  SIZE edit_size{};
  if (edit_) edit_->GetSize(&edit_size);
  *out = SIZE{edit_size.cx + (frameless() ? 4 : 20), edit_size.cy + (frameless() ? 6 : 0)};
  // The two directions differ: a requested width replaces the computed one even when smaller,
  // while a requested height can only raise it. With 170 by 18 computed, a request of 100 by 10
  // gives 100 by 18.
  if (look().handle_width > -1) out->cx = look().handle_width;
  if (look().handle_height > out->cy) out->cy = look().handle_height;
  return S_OK;
}

// Measures to the far edges of body and content, whichever lies further. A body at x 40 and 170
// wide beside content ending at 35 gives a width of 210.
HRESULT NorvEditStringBox::GetPreferredSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  const POINT body = area_offset(), content = content_offset();
  const SIZE content_size = this->content_size();
  *out = SIZE{std::max(content.x + content_size.cx, body.x + minimum_size_.cx),
              std::max(body.y + minimum_size_.cy, content.y + content_size.cy)};
  return S_OK;
}

// ---- Links ---------------------------------------------------------------------------------------

HRESULT NorvEditStringBox::OnLinkedChange(NorvLinkRecord* record, long cookie) {
  INorvControl* source = record != nullptr ? record->control : nullptr;
  if (source == nullptr || (cookie != 5 && cookie != 6)) return S_OK;
  // A string box is followed by its text, so words and decimals survive. Other sources, and cookie
  // 6 in general, come through as whole numbers.
  if (cookie == 5 && source->GetType() == kTypeStringBox) {
    std::vector<char> text(kFollowedText, '\0');
    if (SUCCEEDED(source->GetText(text.data(), kFollowedText)) && edit_) {
      // Ends the text even if the source filled the whole buffer without a terminator.
      text.back() = '\0';
      edit_->SetText(text.data());
    }
  } else {
    SetInt(cookie == 5 ? source->GetInt() : MirroredValue(source));
  }
  if (INorvNotify* sink = notify()) sink->OnClick(this);
  // Hands on the record the change came through, where an edit by the user passes null.
  NotifyLinked(record);
  return S_OK;
}

// ---- Stream --------------------------------------------------------------------------------------

HRESULT NorvEditStringBox::Save(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  // If the text style cannot be written, the base part is not saved either and the caller gets
  // that first error.
  if (const HRESULT hr = SaveTextBoxStream(storage, GetType(), style_); FAILED(hr)) return hr;
  return NorvControl::Save(storage);
}

HRESULT NorvEditStringBox::Load(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  HRESULT loaded = LoadTextBoxStream(storage, &style_);
  if (SUCCEEDED(loaded)) {
    // An alignment without the mark is not trusted as one of this box's values and is replaced by
    // left alignment.
    if (!(std::uint32_t(style_.alignment) & kEditBoxAlignmentMark))
      style_.alignment = std::int32_t(kEditBoxAlignmentMark | 1);
    loaded = NorvControl::Load(storage);
  }
  // Runs after a failed load too, so the edit text shows the same font and colours that style_ now
  // holds.
  if (edit_) edit_->SetFont(style_.face.data(), style_.size, style_.style);
  PassColours();
  // Read after the base has loaded. The bit can only switch the frame off here; a clear bit leaves
  // frameless_ unchanged.
  if (look().reserved1 & 1) frameless_ = 1;
  RecalcLayout();
  return loaded;
}

}  // namespace ctlkit
