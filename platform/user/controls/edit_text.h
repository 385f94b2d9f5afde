// The text model of the edit control: the text, the selection and its lines, without windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace norv::platform::user {

struct EditLine {
  std::size_t start = 0;  // first byte
  std::size_t end = 0;    // the line break (or the end of the text)
};

class EditText {
 public:
  const std::string& text() const { return text_; }
  void set_text(std::string_view text);
  std::size_t anchor() const { return anchor_; }
  std::size_t caret() const { return caret_; }
  std::size_t sel_start() const { return std::min(anchor_, caret_); }
  std::size_t sel_end() const { return std::max(anchor_, caret_); }
  bool has_selection() const { return anchor_ != caret_; }

  // Positions are clamped to the text and moved to the start of a character.
  void select(std::size_t anchor, std::size_t caret);
  // Moves the caret; with `extend` the anchor stays.
  void move_caret(std::size_t to, bool extend);
  // Replaces the selection; false (and nothing changed) when the limit leaves no room for all of
  // `text`, in which case as much as fits is inserted and `*cut` is set.
  void replace_selection(std::string_view text, std::size_t limit, bool* cut);
  void erase_selection();

  std::size_t next_char(std::size_t at) const;
  std::size_t previous_char(std::size_t at) const;
  // Lines split at "\r\n" or "\n".
  std::vector<EditLine> lines() const;
  std::size_t line_of(std::size_t at) const;

 private:
  std::size_t boundary(std::size_t at) const;
  std::string text_;
  std::size_t anchor_ = 0;
  std::size_t caret_ = 0;
};

}  // namespace norv::platform::user
