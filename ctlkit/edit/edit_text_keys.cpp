// The edit text's keyboard: the key table, typed characters through the mode's filter, the
// selection, deleting, and the clipboard.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "edit/norv_edit_text.h"
#include "norv/utf8_text.h"
#include "win/memory.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace platform = norv::platform;

namespace {

bool Digit(unsigned character) { return character >= '0' && character <= '9'; }
bool ControlDown() { return GetKeyState(VK_CONTROL) < 0; }

}  // namespace

// ---- The selection -------------------------------------------------------------------------------

void NorvEditText::Select(unsigned long anchor, unsigned long end, bool repaint) {
  const auto length = static_cast<unsigned long>(text_.size());
  anchor_ = std::min(anchor, length);
  end_ = std::min(end, length);
  if (!repaint) return;
  const HWND target = owner_ != nullptr ? owner_ : hwnd_;
  if (target != nullptr) {
    InvalidateRect(target, nullptr, FALSE);
    UpdateWindow(target);
  }
}

void NorvEditText::DeleteSelection() {
  const unsigned long lower = Lower();
  const unsigned long upper = std::min<unsigned long>(Upper(), static_cast<unsigned long>(text_.size()));
  caret_ = lower;
  anchor_ = end_ = lower;
  if (upper > lower) text_.erase(lower, upper - lower);
  if (text_.empty()) first_visible_ = caret_ = 0;
  TextChanged();
}

// ---- Characters ----------------------------------------------------------------------------------

bool NorvEditText::Allows(unsigned character) {
  switch (mode_) {
    case kEditModeNumber: {
      if (Digit(character)) return true;
      if (character == '.') {
        const auto dot = text_.find('.');
        return dot == std::string::npos || (HasSelection() && dot >= Lower() && dot < Upper());
      }
      if (character == '-')
        return text_.find('-') == std::string::npos || (HasSelection() && caret_ >= Lower() && caret_ < Upper());
      return false;
    }
    case kEditModeTimeCode: {
      if (!Digit(character)) return false;
      switch (caret_) {
        case 0:
        case 9: return character <= '2';
        case 1: return !text_.empty() && text_[0] == '2' ? character <= '3' : true;
        case 3:
        case 6: return character <= '5';
        case 4:
        case 7:
        case 10: return true;
        case 12: return character <= '1';
        default: return false;
      }
    }
    // Printable ASCII and every character beyond ASCII that is text (never a tab).
    default: return platform::is_text_char(char32_t(character));
  }
}

LRESULT NorvEditText::OnChar(WPARAM wparam, LPARAM lparam) {
  const auto character = unsigned(wparam);
  // The whole 16-bit repeat count: a key held long enough types as often as it repeated.
  const unsigned repeat = unsigned(lparam & 0xFFFF);
  if (!Allows(character)) return PassToOwner(WM_CHAR, wparam, lparam);
  // Each repeat is typed as its own character, so the filter and the selection apply to each.
  for (unsigned typed = 0; typed < repeat && hwnd_ != nullptr; ++typed) {
    if (typed > 0 && !Allows(character)) break;
    if (HasSelection()) {
      const unsigned long lower = Lower();
      DeleteSelection();
      SetCaretIndex(lower);
    }
    Select(caret_, caret_, false);
    InsertCharacter(platform::utf8_of(char32_t(character)));
  }
  RepaintOwner();
  return 0;
}

void NorvEditText::InsertCharacter(std::string_view character) {
  text_.insert(std::min<std::size_t>(caret_, text_.size()), character);
  TextChanged();
  ScrollTo(first_visible_, TRUE);
  SetCaretIndex(caret_ + static_cast<unsigned long>(character.size()));
  RepaintOwner();
}

void NorvEditText::DeleteOne(bool backwards) {
  const auto length = static_cast<unsigned long>(text_.size());
  if ((backwards && caret_ == 0) || (!backwards && caret_ >= length)) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  // A whole character goes, and the view scrolls by a whole one.
  if (backwards && caret_ == length && first_visible_ > 0)
    first_visible_ = static_cast<unsigned long>(platform::previous_char_start(text_, first_visible_));
  const unsigned long removed =
      backwards ? static_cast<unsigned long>(platform::previous_char_start(text_, caret_)) : caret_;
  text_.erase(removed, platform::next_char_start(text_, removed) - removed);
  TextChanged();
  ScrollTo(first_visible_, TRUE);
  SetCaretIndex(removed);
  RepaintOwner();
}

// ---- Keys ----------------------------------------------------------------------------------------

void NorvEditText::EndWith(WPARAM key) {
  // Only a running edit ends; a late key-up finds the focus gone and changes nothing.
  if (!HasFocus()) return;
  // Known before the focus goes, so that the owner, told of the end, can ask how it ended.
  ended_by_ = key;
  if (key == VK_ESCAPE && has_saved_) SetText(saved_.c_str());
  ScrollTo(0, TRUE);
  if (previous_focus_ != hwnd_) SetFocus(previous_focus_);
}

LRESULT NorvEditText::OnKeyDown(WPARAM key, LPARAM lparam) {
  const auto length = static_cast<unsigned long>(text_.size());
  const bool time_code = mode_ == kEditModeTimeCode;
  switch (key) {
    case VK_BACK:
    case VK_DELETE:
      if (time_code) {
        SendMessageA(hwnd_, WM_CHAR, '0', 1);
      } else if (HasSelection()) {
        DeleteSelection();
        SetCaretIndex(caret_);
        Select(caret_, caret_);
      } else {
        DeleteOne(key == VK_BACK);
      }
      break;
    case VK_TAB:
    case VK_UP:
    case VK_DOWN: return PassToOwner(WM_KEYDOWN, key, lparam);
    case VK_RETURN:
    case VK_ESCAPE: EndWith(key); break;
    case VK_END:
    case VK_HOME: {
      SetCaretIndex(key == VK_END ? length : 0);
      if (!time_code) {
        const bool shift = (GetKeyState(VK_SHIFT) & 0xF000) != 0;
        Select(shift ? anchor_ : caret_, caret_);
      }
      break;
    }
    case VK_LEFT: {
      if (caret_ == 0) break;
      const bool shift = (GetKeyState(VK_SHIFT) & 0xF000) != 0;
      const unsigned long old = caret_;
      unsigned long target = static_cast<unsigned long>(platform::previous_char_start(text_, caret_));
      // A time code's selection is only the cell under the caret; the caret still moves.
      if (!shift && HasSelection() && !time_code) target = Lower();
      SetCaretIndex(target);
      if (time_code) break;
      if (shift && HasSelection())
        Select(anchor_, static_cast<unsigned long>(platform::previous_char_start(text_, end_)));
      else if (shift)
        Select(old, target);
      else
        Select(caret_, caret_);
      break;
    }
    case VK_RIGHT: {
      if (caret_ >= length) break;
      const bool shift = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
      const unsigned long old = caret_;
      unsigned long target = static_cast<unsigned long>(platform::next_char_start(text_, caret_));
      if (!shift && HasSelection() && !time_code) target = Upper();
      SetCaretIndex(target);
      if (time_code) break;
      if (shift && HasSelection())
        Select(old == end_ ? anchor_ : target, old == end_ ? target : end_);
      else if (shift)
        Select(old, target);
      else
        Select(target, target);
      break;
    }
    case VK_INSERT:
      if (GetAsyncKeyState(VK_CONTROL) & 0x8000)
        Copy();
      else if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
        Paste();
      return 0;
    case 'C':
    case 'V':
    case 'X':
      if (!ControlDown()) return 0;
      if (key == 'V') {
        Paste();
        return 0;
      }
      // A cut keeps what it removes on the clipboard.
      Copy();
      if (key == 'C') return 0;
      return OnKeyDown(VK_DELETE, lparam);
    // A key the edit does not use (Shift, a letter whose character follows) leaves the keys
    // queued behind it to the message loop.
    default: return 0;
  }
  return kDrainNextKey;
}

// ---- Clipboard -----------------------------------------------------------------------------------

void NorvEditText::Copy() const {
  if (!HasSelection()) return;
  const unsigned long lower = Lower();
  const unsigned long upper = std::min<unsigned long>(Upper(), static_cast<unsigned long>(text_.size()));
  if (upper <= lower || !OpenClipboard(nullptr)) return;
  EmptyClipboard();
  const std::size_t count = upper - lower;
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, count + 2)) {
    auto* place = static_cast<char*>(GlobalLock(memory));
    bool handed_over = false;
    if (place != nullptr) {
      std::memcpy(place, text_.data() + lower, count);
      place[count] = '\0';
      GlobalUnlock(memory);
      handed_over = SetClipboardData(CF_TEXT, memory) != nullptr;
    }
    if (!handed_over) GlobalFree(memory);
  }
  CloseClipboard();
}

void NorvEditText::Paste() const {
  if (hwnd_ == nullptr || !OpenClipboard(nullptr)) return;
  std::string pasted;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    const auto* text = static_cast<const char*>(GlobalLock(data));
    if (text != nullptr) {
      // The clipboard's block bounds the read whether or not its text is ended.
      const std::size_t room = GlobalSize(data);
      std::size_t length = 0;
      while (length < room && text[length] != '\0') ++length;
      pasted.assign(text, length);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  // One character message for each whole character, up to the first that is not text.
  for (std::size_t at = 0; at < pasted.size();) {
    const platform::TextChar character = platform::char_at(pasted, at);
    if (!platform::is_text_char(character.code)) break;
    PostMessageA(hwnd_, WM_CHAR, WPARAM(character.code), 1);
    at += character.bytes;
  }
}

}  // namespace ctlkit
