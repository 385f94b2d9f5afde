/*
 * Edits a short UTF-8 text in a fixed buffer and keeps four drawing records in step with it. Open
 * fills the buffer and records, then takes the timer and keyboard; key events change the text or
 * caret, and each change ends in SetCaret, which works out scroll, caret and highlight and asks
 * the owner to redraw. Text changes must call Remeasure before SetCaret, because scrolling depends
 * on the cached text width. Caret and anchor are byte offsets at character starts, and the
 * selection lies between them.
 */
#include "views/caption_editor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "binsrv/binsrv_ids.h"
#include "binsrv/key_window_record.h"
#include "frame/class_table.h"
#include "norv/utf8_text.h"
#include "win/filemap.h"
#include "win/kernel.h"
#include "win/process.h"
#include "win/thread.h"

namespace binsrv {

namespace {

// The window whose keyboard the editor takes: the host's shared record for this thread.
HWND host_window() { return PublishedKeyWindow(); }

}  // namespace

LONG CaptionEditor::Measure(LONG count) const {
  LONG width = 0;
  // The count is in bytes, so callers pass the offset of a character start.
  if (draw_ != nullptr && count > 0) draw_->MeasureTextN(font_, text_, &width, count);
  return width;
}

void CaptionEditor::Remeasure() {
  textWidth_ = 0;
  if (draw_ != nullptr) draw_->MeasureText(font_, text_, &textWidth_);
  text_record_.width = textWidth_;
}

HRESULT CaptionEditor::Open(BinClippedGroupRecord* out, const BinEditorRecord& record, LONG startX) {
  // An edit still open gives back its timer and input first, or the members set below would lose
  // them.
  Close();
  typing_ = false;
  draw_ = record.draw;
  font_ = record.font;
  fontHeight_ = record.fontHeight;
  width_ = record.right - record.x;
  height_ = record.bottom - record.y;
  // Centres the text line: a box 20 high with a font height of 12 puts it at 4.
  const LONG textY = (height_ - fontHeight_) / 2;
  const char* text = record.text != nullptr ? record.text : "";
  // At most 1023 bytes are kept, cut at a character's end, which leaves room for the terminating
  // zero.
  length_ = LONG(norv::platform::cut_to_whole_chars(text, kEditorTextBytes - 1).size());
  std::memcpy(text_, text, std::size_t(length_));
  text_[length_] = '\0';
  box_record_ = {0, 0, width_, height_, record.boxColour};
  highlight_record_ = {0, textY, width_, fontHeight_, record.selectionColour};
  text_record_ = {0, textY, 0, fontHeight_, font_, text_};
  Remeasure();
  caret_record_ = {textWidth_, textY, 2, fontHeight_, kCaretShown};
  // The order is the drawing order: box, highlight, text, caret. Kind 0 turns the highlight off
  // until SetCaret finds a selection.
  headers_[0] = {BIN_ELEMENT_RECTS, 1, &box_record_};
  headers_[1] = {0, 1, &highlight_record_};
  headers_[2] = {BIN_ELEMENT_TEXTS, 1, &text_record_};
  headers_[3] = {BIN_ELEMENT_RECTS, 1, &caret_record_};
  *out = {{record.x, record.y, {width_, height_, 4}, 4, headers_}, {0, 0, width_, height_}};

  LONG start = 0;
  if (draw_ != nullptr && startX > 0) draw_->FitText(font_, text_, startX, &start);
  // FitText may count the terminating zero or be given a place past the text, so the offset is
  // clamped to the length and moved back to a character start.
  start = LONG(norv::platform::char_start_at_or_before(View(), std::size_t(std::clamp<LONG>(start, 0, length_))));
  caret_ = anchor_ = start;
  caret_record_.x = Measure(caret_);
  // The name without its extension is selected.
  const char* dot = std::strchr(text_, '.');
  // The anchor stays at `start`. With start 0, "shot.lcp" has bytes 0 to 4 selected, while
  // "a.b.lcp" has only "a", since the first dot counts.
  SetCaret(dot != nullptr ? LONG(dot - text_) : length_, true);
  // SetCaret has just set this, which would keep the caret from blinking until a key is released.
  typing_ = false;
  return TakeKeyboard();
}

HRESULT CaptionEditor::TakeKeyboard() {
  ICaretTimer* timer = nullptr;
  if (CreateObjectByClsid(CLSID_CaretTimer, IID_ICaretTimer, reinterpret_cast<void**>(&timer)) != S_OK) return E_FAIL;
  const HRESULT started = timer->Start(400, this, &timer_);
  // Only the registration is kept. When a later step fails, it stays in timer_ until Close
  // releases it.
  timer->Release();
  if (started != S_OK) return E_FAIL;
  const HWND window = host_window();
  if (window == nullptr) return E_FAIL;
  IInputHook* hook = nullptr;
  if (CreateObjectByClsid(CLSID_InputHook, IID_IInputHook, reinterpret_cast<void**>(&hook)) != S_OK) return E_FAIL;
  const HRESULT attached = hook->Attach(window, TRUE, &input_);
  hook->Release();
  if (attached != S_OK) return E_FAIL;
  input_->SetListener(BIN_INPUT_KEY_DOWN | BIN_INPUT_KEY_UP | BIN_INPUT_KEY_REPEAT | BIN_INPUT_FOCUS_LOST, this);
  input_->TakeFocus();
  input_->GetKeyTable(&keys_);
  return S_OK;
}

void CaptionEditor::Close() {
  if (input_ != nullptr) {
    // The listener is taken off before the release so no more keys arrive. Members are cleared
    // before Release, so a nested Close finds nothing to release twice.
    input_->SetListener(0, nullptr);
    IInputState* input = input_;
    input_ = nullptr;
    keys_ = nullptr;
    input->Release();
  }
  if (timer_ != nullptr) {
    ITimerRegistration* timer = timer_;
    timer_ = nullptr;
    timer->Release();
  }
}

// Moves the caret to a byte offset and scrolls just enough to show its two pixels; without
// `extend` the selection collapses.
void CaptionEditor::SetCaret(LONG index, bool extend) {
  const LONG x = Measure(index);
  caret_ = index;
  if (!extend) anchor_ = index;
  LONG scroll = text_record_.x;
  LONG caretX = x + scroll;
  // With a width of 100, a caret at 150 and no scroll, the caret goes to 98 and the text to -50,
  // so its end meets the box's right edge.
  if (caretX + 2 > width_) {
    caretX = width_ - 2;
    scroll = width_ - x;
  } else {
    if (caretX < 0) {
      caretX = 0;
      scroll = -x;
    }
    // After a deletion the text must not leave a gap at the right while part of it is hidden at
    // the left. Text 120 wide at scroll -50 ends at 70 in a box of 100, so the scroll becomes -20;
    // text that fits goes back to 0.
    if (scroll + textWidth_ < width_) {
      scroll = textWidth_ > width_ ? width_ - textWidth_ : 0;
      caretX = x + scroll;
    }
  }
  text_record_.x = scroll;
  caret_record_.x = caretX;
  typing_ = true;
  caret_record_.colour = kCaretShown;
  highlight_record_.colour = (highlight_record_.colour & ~0xFFu) | 0xFF;
  if (caret_ == anchor_) {
    headers_[1].kind = 0;
  } else {
    const LONG anchorX = Measure(anchor_);
    headers_[1].kind = BIN_ELEMENT_RECTS;
    // The caret may be on either side of the anchor. With x 30, anchorX 80 and scroll -20 the
    // highlight starts at 10 and is 50 wide.
    highlight_record_.x = std::min(x, anchorX) + scroll;
    highlight_record_.width = std::abs(x - anchorX);
  }
  owner_.RedrawEdit({0, 0, width_, height_}, 1);
}

void CaptionEditor::DeleteSelection() {
  const LONG from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
  // The extra byte moves the terminating zero too. Cutting 2 to 5 out of 8 bytes moves 4 bytes and
  // leaves a length of 5.
  std::memmove(text_ + from, text_ + to, std::size_t(length_ - to + 1));
  length_ -= to - from;
  caret_ = anchor_ = from;
  Remeasure();
  SetCaret(from, false);
}

void CaptionEditor::Insert(char32_t character) {
  const std::string bytes = norv::platform::utf8_of(character);
  const LONG count = LONG(bytes.size());
  // The buffer's limit is in bytes: a character that does not fit whole is not typed.
  if (length_ + count > kEditorTextBytes - 1) return;
  // This also moves caret_ to the start of the gap and shortens length_, and both copies below use
  // the new values.
  if (caret_ != anchor_) DeleteSelection();
  std::memmove(text_ + caret_ + count, text_ + caret_, std::size_t(length_ - caret_ + 1));
  std::memcpy(text_ + caret_, bytes.data(), bytes.size());
  length_ += count;
  Remeasure();
  SetCaret(caret_ + count, false);
}

// Both offsets must be character starts with from <= to, or a part of a character would stay in
// the text.
void CaptionEditor::Remove(LONG from, LONG to) {
  std::memmove(text_ + from, text_ + to, std::size_t(length_ - to + 1));
  length_ -= to - from;
  Remeasure();
  SetCaret(from, false);
}

void CaptionEditor::Key(LONG code) {
  LONG character = 0;
  // A key that gives a character ends here, even when the character is refused; only the others
  // reach the switch.
  if (input_ != nullptr && input_->GetChar(code, &character) == S_OK) {
    if (character >= 0 && norv::platform::is_text_char(char32_t(character))) Insert(char32_t(character));
    return;
  }
  const bool shift = Held(BIN_KEY_SHIFT) || Held(BIN_KEY_RIGHT_SHIFT);
  const bool control = Held(BIN_KEY_CONTROL) || Held(BIN_KEY_RIGHT_CONTROL);
  switch (code) {
    case BIN_KEY_LEFT: {
      if (caret_ == 0) break;
      LONG at = LONG(norv::platform::previous_char_start(View(), std::size_t(caret_)));
      // Goes back over spaces, then over the word: in "one two" from 7 to 4. Stepping by bytes is
      // enough, as no byte inside a longer UTF-8 character equals a space.
      if (control) {
        at = caret_;
        while (at > 0 && text_[at - 1] == ' ') --at;
        while (at > 0 && text_[at - 1] != ' ') --at;
      }
      SetCaret(at, shift);
      break;
    }
    case BIN_KEY_RIGHT: {
      if (caret_ >= length_) break;
      LONG at = LONG(norv::platform::next_char_start(View(), std::size_t(caret_)));
      // The mirror of the left move: over the word, then the spaces, so "one two" goes from 0 to
      // 4.
      if (control) {
        at = caret_;
        while (at < length_ && text_[at] != ' ') ++at;
        while (at < length_ && text_[at] == ' ') ++at;
      }
      SetCaret(at, shift);
      break;
    }
    case BIN_KEY_HOME: SetCaret(0, shift); break;
    case BIN_KEY_END: SetCaret(length_, shift); break;
    case BIN_KEY_DELETE:
      if (caret_ != anchor_) {
        DeleteSelection();
      } else if (caret_ < length_) {
        Remove(caret_, LONG(norv::platform::next_char_start(View(), std::size_t(caret_))));
      }
      break;
    case BIN_KEY_BACKSPACE:
      if (caret_ != anchor_) {
        DeleteSelection();
      } else if (caret_ > 0) {
        Remove(LONG(norv::platform::previous_char_start(View(), std::size_t(caret_))), caret_);
      }
      break;
    default: break;
  }
}

HRESULT CaptionEditor::KeyDown(LONG code) {
  Key(code);
  return S_OK;
}

HRESULT CaptionEditor::KeyRepeat(LONG code) {
  Key(code);
  return S_OK;
}

// Enter and Escape act on release, not on press. Releasing a key also lets the caret blink again.
HRESULT CaptionEditor::KeyUp(LONG code) {
  typing_ = false;
  if (code == BIN_KEY_ESCAPE) {
    owner_.EndEdit(nullptr);
  } else if (code == BIN_KEY_ENTER) {
    // The owner gets a copy because ending the edit may lead to the editor being closed or opened
    // anew, which overwrites text_.
    const std::string copy(text_, std::size_t(length_));
    owner_.EndEdit(&copy);
  }
  return S_OK;
}

HRESULT CaptionEditor::FocusGained() { return S_OK; }

HRESULT CaptionEditor::FocusLost() {
  owner_.EndEdit(nullptr);
  return S_OK;
}

HRESULT CaptionEditor::OnTimer(ITimerRegistration* registration) {
  // A tick from another registration is ignored, and while a key is down the caret stays shown.
  if (registration != timer_ || typing_) return S_OK;
  const bool show = caret_record_.colour != kCaretShown;
  caret_record_.colour = show ? kCaretShown : kCaretHidden;
  highlight_record_.colour = (highlight_record_.colour & ~0xFFu) | (show ? 0xFF : 0xE0);
  owner_.RedrawEdit({caret_record_.x, caret_record_.y, caret_record_.x + caret_record_.width,
                     caret_record_.y + caret_record_.height},
                    1);
  return S_OK;
}

// The editor has no reference count of its own: a listener reference keeps the owning view alive,
// and the editor with it.
HRESULT CaptionEditor::QueryInterface(REFIID iid, void** out) { return owner_.OwnerUnknown()->QueryInterface(iid, out); }
ULONG CaptionEditor::AddRef() { return owner_.OwnerUnknown()->AddRef(); }
ULONG CaptionEditor::Release() { return owner_.OwnerUnknown()->Release(); }

}  // namespace binsrv
