// Dialog templates as Windows lays them out: a fixed head, then texts or ordinals in UTF-16, the
// items each on a 4-byte boundary.
#include "user/dialog/dialog_template.h"
#include "norv/utf16.h"

#include <cstring>

#include "user/controls/controls.h"
#include "user/number_name.h"

namespace norv::platform::user {

namespace {

// Reads little-endian fields from a bounded buffer. Failure is sticky: once a read does not fit,
// ok_ stays false and later reads yield zero without moving, so the parser can take many fields in
// a row and check ok() afterwards.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  std::size_t at() const { return at_; }

  std::uint16_t u16() {
    if (!need(2)) return 0;
    std::uint16_t v = std::uint16_t(data_[at_] | data_[at_ + 1] << 8);
    at_ += 2;
    return v;
  }
  std::uint32_t u32() {
    // The low word has its own statement because the order of two calls within one expression is
    // unspecified.
    std::uint32_t low = u16();
    return low | std::uint32_t(u16()) << 16;
  }
  void align4() {
    // Alignment follows the memory address, not the offset from data_: a remainder of 2 gives (4 -
    // 2) & 3 = 2 bytes, a remainder of 0 gives 4 & 3 = 0.
    std::size_t pad = (4 - (reinterpret_cast<std::uintptr_t>(data_ + at_) & 3)) & 3;
    if (need(pad)) at_ += pad;
  }
  void skip(std::size_t n) {
    if (need(n)) at_ += n;
  }
  const std::uint8_t* here() const { return data_ + at_; }

  // A NUL-terminated UTF-16 text, as UTF-8.
  std::string text() {
    std::string out;
    for (;;) {
      char32_t c = u16();
      if (!ok_ || c == 0) return out;
      if (c >= 0xD800 && c < 0xDC00) {
        char32_t low = u16();
        // The pair 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (low >= 0xDC00 && low < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      }
      append_utf8(out, c);
    }
  }

  // A text, or 0xFFFF and an ordinal: the ordinal is set and the text empty.
  std::string text_or_ordinal(WORD* ordinal) {
    *ordinal = 0;
    if (!need(2)) return {};
    // Only peeks at the word, since text() must read it again when it is a character or the
    // terminator.
    if (data_[at_] == 0xFF && data_[at_ + 1] == 0xFF) {
      at_ += 2;
      *ordinal = u16();
      return {};
    }
    return text();
  }

 private:
  bool need(std::size_t n) {
    // Testing n > size_ first keeps size_ - n from wrapping; at_ + n is not formed, as it could
    // overflow when size_ is SIZE_MAX.
    if (!ok_ || n > size_ || at_ > size_ - n) ok_ = false;
    return ok_;
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

std::string standard_class(WORD atom) {
  switch (atom) {
    case 0x80: return kButtonClass;
    case 0x81: return kEditClass;
    case 0x82: return kStaticClass;
    case 0x83: return kListBoxClass;
    case 0x85: return kComboBoxClass;
    default: return number_name(atom);
  }
}

RECT units(short x, short y, short cx, short cy) { return RECT{x, y, x + cx, y + cy}; }

}  // namespace

std::optional<DialogTemplate> read_dialog_template(const std::uint8_t* data, std::size_t size) {
  if (!data) return std::nullopt;
  Reader in(data, size);
  DialogTemplate t;
  t.style = in.u32();
  t.ex_style = in.u32();
  if ((t.style & 0xFFFF0000u) == 0xFFFF0000u && (t.style & 0xFFFF) == 1) return std::nullopt;  // the extended form
  WORD count = in.u16();
  auto x = short(in.u16()), y = short(in.u16()), cx = short(in.u16()), cy = short(in.u16());
  t.units = units(x, y, cx, cy);
  WORD ordinal = 0;
  std::string menu = in.text_or_ordinal(&ordinal);
  if (!menu.empty() || ordinal) return std::nullopt;  // dialogs with menus are not offered
  t.class_name = in.text_or_ordinal(&ordinal);
  if (ordinal) t.class_name = ordinal == kDialogAtom ? std::string() : number_name(ordinal);
  t.title = in.text();
  if (t.style & DS_SETFONT) {
    t.has_font = true;
    t.points = in.u16();
    t.face = in.text();
  }
  // A count larger than the data stops after the first failed read instead of adding up to 65535
  // empty items.
  for (WORD i = 0; i < count && in.ok(); ++i) {
    in.align4();
    DialogItemTemplate item;
    item.style = in.u32();
    item.ex_style = in.u32();
    auto ix = short(in.u16()), iy = short(in.u16()), icx = short(in.u16()), icy = short(in.u16());
    item.units = units(ix, iy, icx, icy);
    item.id = in.u16();
    item.class_name = in.text_or_ordinal(&ordinal);
    if (ordinal) item.class_name = standard_class(ordinal);
    item.text = in.text_or_ordinal(&ordinal);
    if (ordinal) item.text = number_name(ordinal);
    WORD extra = in.u16();
    if (extra > 0) {
      // The count includes its own word; the data follows it.
      std::size_t n = extra >= 2 ? extra - 2u : 0u;
      // An extra of 6 leaves n = 4. The start is taken before skip moves on, and the copy waits
      // for ok() because start + n may lie past the buffer.
      const std::uint8_t* start = in.here();
      in.skip(n);
      if (in.ok()) item.creation_data.assign(start, start + n);
    }
    t.items.push_back(std::move(item));
  }
  // This one check covers the head and the items; a partly read item is dropped with t.
  if (!in.ok()) return std::nullopt;
  return t;
}

}  // namespace norv::platform::user
