// Reads what the tests check of a dialog template: its caption, size and the items' ids,
// classes and texts (the standard classes by their atoms).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fotrix::test {

struct DialogItem {
  std::uint16_t id = 0;
  std::uint16_t class_atom = 0;  // 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x85 combo box
  std::uint32_t style = 0;
  std::string text;
};

struct Dialog {
  std::uint32_t style = 0;
  int width = 0, height = 0;
  std::string caption;
  std::vector<DialogItem> items;

  const DialogItem* Find(std::uint16_t id) const {
    for (const auto& item : items)
      if (item.id == id) return &item;
    return nullptr;
  }
};

class TemplateReader {
 public:
  explicit TemplateReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<Dialog> Read() {
    Dialog dialog;
    dialog.style = Word32();
    Word32();  // extended style
    const std::uint16_t count = Word16();
    Word16();
    Word16();
    dialog.width = Word16();
    dialog.height = Word16();
    SkipNameOrOrdinal();  // menu
    SkipNameOrOrdinal();  // class
    dialog.caption = Text();
    if (dialog.style & 0x40) {  // DS_SETFONT
      Word16();
      Text();
    }
    for (std::uint16_t i = 0; i < count && ok_; ++i) {
      at_ = (at_ + 3) / 4 * 4;
      DialogItem item;
      item.style = Word32();
      Word32();
      for (int k = 0; k < 4; ++k) Word16();
      item.id = Word16();
      if (Peek16() == 0xFFFF) {
        Word16();
        item.class_atom = Word16();
      } else {
        Text();
      }
      item.text = Text();
      at_ += Word16();  // creation data
      dialog.items.push_back(item);
    }
    if (!ok_) return std::nullopt;
    return dialog;
  }

 private:
  std::uint16_t Peek16() { return at_ + 2 <= bytes_.size() ? std::uint16_t(bytes_[at_] | bytes_[at_ + 1] << 8) : 0; }
  std::uint16_t Word16() {
    if (at_ + 2 > bytes_.size()) {
      ok_ = false;
      return 0;
    }
    const std::uint16_t value = Peek16();
    at_ += 2;
    return value;
  }
  std::uint32_t Word32() { return Word16() | std::uint32_t(Word16()) << 16; }
  void SkipNameOrOrdinal() {
    if (Peek16() == 0xFFFF) {
      at_ += 4;
    } else {
      Text();
    }
  }
  // UTF-16 text up to its terminator; the tests' texts are ASCII.
  std::string Text() {
    std::string text;
    for (std::uint16_t c = Word16(); ok_ && c != 0; c = Word16()) text += char(c);
    return text;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace fotrix::test
