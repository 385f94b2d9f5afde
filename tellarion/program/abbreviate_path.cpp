#include "program/abbreviate_path.h"

#include "win/gdi.h"
#include "win/user.h"

namespace tellarion::app {

namespace {

// The width of the text on the screen's device context; -1 when it cannot be measured.
int TextWidth(const std::string& text) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return -1;
  SIZE size{};
  const BOOL measured = GetTextExtentPoint32A(screen, text.c_str(), int(text.size()), &size);
  ReleaseDC(nullptr, screen);
  return measured ? int(size.cx) : -1;
}

}  // namespace

std::string AbbreviatePath(const std::string& path, int max_width) {
  std::string text = path.substr(0, 259);
  std::size_t root = text.find('\\');
  if (root == std::string::npos) return text;
  while (root < text.size() && text[root] == '\\') ++root;
  if (root >= text.size()) return text;
  const std::size_t c1 = text.find('\\', root);
  if (c1 == std::string::npos) return text;
  std::size_t c2 = text.find('\\', c1 + 1);
  if (c2 == std::string::npos) return text;
  bool shortened = false;
  for (;;) {
    const int width = TextWidth(text);
    if (width < 0 || width < max_width) break;
    if (!shortened) {
      text = text.substr(0, c1 + 1) + "..." + text.substr(c2);
      shortened = true;
      continue;
    }
    // Past "\...\", drop the next folder name with its backslash, while one is left.
    const std::size_t next = c1 + 5;
    const std::size_t end = text.find('\\', next);
    if (end == std::string::npos) break;
    text.erase(next, end - next + 1);
  }
  return text;
}

}  // namespace tellarion::app
