// Menus from templates: LoadMenuA from a module's resources, LoadMenuIndirectA from memory. Only
// the standard template is read (version 0); every read stays inside the resource.
#include <cstdint>
#include <span>
#include <string>

#include "norv/utf16.h"
#include "user/menu/menu.h"
#include "user/menu/menu_template.h"
#include "win/errors.h"
#include "win/resource.h"

namespace norv::platform::user::menus {
namespace {

// Turns the bytes of a menu template into menu objects. menu_from_template checks the header, then
// read_level adds items to a menu and calls itself for a popup's contents, with one TemplateReader
// moving forward through the bytes for all levels. An item carrying the kEnd flag is the last of
// its level. When a read fails, the levels destroy what they built and the caller gets null.
constexpr std::uint16_t kEnd = 0x80;
// Bounds the recursion that the template's data drives: depths 0 to 8 are read, a ninth nested
// popup fails the whole template.
constexpr int kDeepest = 8;

class TemplateReader {
 public:
  explicit TemplateReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Little-endian: bytes 34 12 give 0x1234. The position moves only after the size test, so it
  // never passes the end and the subtraction cannot wrap.
  bool word(std::uint16_t* out) {
    if (bytes_.size() - at_ < 2) return false;
    *out = std::uint16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool text(std::string* out) {
    // Reads units up to the zero, then converts without it: "Hi" takes 6 bytes, and 6 / 2 - 1
    // leaves 2 units. The output is untouched on failure.
    std::size_t start = at_;
    for (std::uint16_t unit = 1; unit != 0;)
      if (!word(&unit)) return false;
    *out = utf8_from_utf16le(bytes_.data() + start, (at_ - start) / 2 - 1);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// On failure the items read so far stay in the menu, and the caller that made it destroys it.
bool read_level(TemplateReader& reader, HMENU menu, int depth) {
  if (depth > kDeepest) return false;
  for (;;) {
    std::uint16_t flags = 0, id = 0;
    std::string text;
    if (!reader.word(&flags)) return false;
    // A popup item has no id word; its text follows the flags directly.
    if (!(flags & MF_POPUP) && !reader.word(&id)) return false;
    if (!reader.text(&text)) return false;
    // Keeps the end mark and other template bits out of the item's state.
    UINT kept = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (flags & MF_POPUP) {
      HMENU submenu = CreatePopupMenu();
      if (!read_level(reader, submenu, depth + 1)) {
        // Not attached to its parent yet, so destroying the parent would miss it.
        DestroyMenu(submenu);
        return false;
      }
      AppendMenuA(menu, kept | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), text.c_str());
    } else if ((flags & MF_SEPARATOR) || (id == 0 && text.empty())) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(menu, kept, id, text.c_str());
    }
    // Tested after the item is added, as the mark sits on the last item itself. The flags are
    // local, so a submenu's end does not end this level.
    if (flags & kEnd) return true;
  }
}

}  // namespace

HMENU menu_from_template(std::span<const std::uint8_t> bytes) {
  TemplateReader reader(bytes);
  std::uint16_t version = 0, header = 0;
  if (!reader.word(&version) || !reader.word(&header) || version != 0 || header != 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HMENU menu = CreateMenu();
  if (!read_level(reader, menu, 0)) {
    // Destroyed before the error is set, because DestroyMenu can set an error of its own.
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

}  // namespace norv::platform::user::menus

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
  HRSRC found = FindResourceA(instance, name, RT_MENU);
  if (found == nullptr) return nullptr;
  auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(instance, found)));
  if (data == nullptr) return nullptr;
  return norv::platform::user::menus::menu_from_template(std::span(data, SizeofResource(instance, found)));
}

HMENU LoadMenuIndirectA(const void* menu_template) {
  if (menu_template == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A template in memory carries no size: it is read up to its last item's end mark.
  auto* bytes = static_cast<const std::uint8_t*>(menu_template);
  return norv::platform::user::menus::menu_from_template(std::span(bytes, SIZE_MAX / 2));
}
