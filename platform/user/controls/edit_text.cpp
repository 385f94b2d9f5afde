// The edit control's text model.
#include "user/controls/edit_text.h"

#include <algorithm>

#include "norv/utf8_text.h"

namespace norv::platform::user {

// Holds UTF-8 text with an anchor and a caret, both byte offsets; the selection lies between them.
// Offsets given to select and move_caret go through boundary, which puts them on character starts
// and outside CR LF pairs. Lines are worked out from the text at each call and not stored.
void EditText::set_text(std::string_view text) {
  text_ = text;
  anchor_ = caret_ = 0;
}

std::size_t EditText::boundary(std::size_t at) const {
  at = char_start_at_or_before(text_, std::min(at, text_.size()));
  // A caret never sits between the CR and LF of a line break.
  if (at > 0 && at < text_.size() && text_[at] == '\n' && text_[at - 1] == '\r') --at;
  return at;
}

void EditText::select(std::size_t anchor, std::size_t caret) {
  anchor_ = boundary(anchor);
  caret_ = boundary(caret);
}

void EditText::move_caret(std::size_t to, bool extend) {
  caret_ = boundary(to);
  if (!extend) anchor_ = caret_;
}

std::size_t EditText::next_char(std::size_t at) const {
  if (at >= text_.size()) return text_.size();
  if (text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n') return at + 2;
  return next_char_start(text_, at);
}

// Going back from 4 in "ab", CR, LF, "cd" tries 3, which boundary turns into 2.
std::size_t EditText::previous_char(std::size_t at) const {
  if (at == 0) return 0;
  return boundary(at - 1);
}

void EditText::erase_selection() {
  std::size_t start = sel_start();
  text_.erase(start, sel_end() - start);
  anchor_ = caret_ = start;
}

void EditText::replace_selection(std::string_view text, std::size_t limit, bool* cut) {
  std::size_t start = sel_start();
  std::size_t kept = text_.size() - (sel_end() - start);
  // With 8 bytes, 3 of them selected, and a limit of 10, 5 bytes are kept and room is 5.
  std::size_t room = limit > kept ? limit - kept : 0;
  *cut = text.size() > room;
  // Never keep half a character.
  if (*cut) text = cut_to_whole_chars(text, room);
  text_.replace(start, sel_end() - start, text);
  anchor_ = caret_ = start + text.size();
}

std::vector<EditLine> EditText::lines() const {
  std::vector<EditLine> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] != '\n') continue;
    std::size_t end = (i > start && text_[i - 1] == '\r') ? i - 1 : i;
    out.push_back({start, end});
    start = i + 1;
  }
  // Added even when empty, so there is at least one line, which line_of relies on.
  out.push_back({start, text_.size()});
  return out;
}

std::size_t EditText::line_of(std::size_t at) const {
  auto all = lines();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (at <= all[i].end) return i;
  return all.size() - 1;
}

}  // namespace norv::platform::user
