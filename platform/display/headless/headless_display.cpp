// The virtual desktop: nothing to drive; windows exist in the tree and are composed on request.
// Its screens are one of 1024 x 768, or those NORV_SCREENS lists, side by side from the left.
// The primary screen can take the size of any listed screen, or 640 x 480.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "display/display.h"
#include "norv/settings.h"

namespace norv::platform::display {

namespace {

// "1280x768,1280x768": each screen's width and height; nullopt for text that is not such a list.
std::optional<std::vector<Screen>> parse_screens(const std::string& text) {
  std::vector<Screen> screens;
  LONG left = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const char* first = text.data() + start;
    const char* last = text.data() + end;
    int width = 0, height = 0;
    auto [after_width, width_error] = std::from_chars(first, last, width);
    if (width_error != std::errc() || after_width == last || (*after_width != 'x' && *after_width != 'X')) return std::nullopt;
    auto [after_height, height_error] = std::from_chars(after_width + 1, last, height);
    if (height_error != std::errc() || after_height != last) return std::nullopt;
    if (width < 1 || height < 1 || width > 16384 || height > 16384 || left + width > 32767) return std::nullopt;
    RECT rect{left, 0, left + width, height};
    screens.push_back(Screen{rect, rect});
    left += width;
    start = end + 1;
  }
  return screens;
}

SIZE extent_of(const std::vector<Screen>& screens) {
  SIZE size{};
  for (const Screen& s : screens) {
    size.cx = std::max<LONG>(size.cx, s.rect.right);
    size.cy = std::max<LONG>(size.cy, s.rect.bottom);
  }
  return size;
}

class HeadlessDisplay final : public Display {
 public:
  explicit HeadlessDisplay(std::vector<Screen> screens)
      : own_(screens), screens_(std::move(screens)), size_(extent_of(screens_)) {}
  const char* name() const override { return "headless"; }
  SIZE desktop_size() const override {
    std::lock_guard hold(lock_);
    return size_;
  }
  std::vector<Screen> screens() const override {
    std::lock_guard hold(lock_);
    return screens_;
  }

  std::vector<SIZE> screen_sizes() const override {
    std::vector<SIZE> sizes;
    for (const Screen& s : own_) sizes.push_back(SIZE{s.rect.right - s.rect.left, s.rect.bottom - s.rect.top});
    return with_standard_size(std::move(sizes));
  }
  bool switch_screen_size(std::optional<SIZE> size) override {
    if (size) {
      const std::vector<SIZE> offered = screen_sizes();
      if (std::none_of(offered.begin(), offered.end(),
                       [&](const SIZE& known) { return known.cx == size->cx && known.cy == size->cy; }))
        return false;
    }
    std::vector<Screen> screens = size ? screens_with_primary(own_, *size) : own_;
    std::lock_guard hold(lock_);
    size_ = extent_of(screens);
    screens_ = std::move(screens);
    return true;
  }

 private:
  const std::vector<Screen> own_;  // as listed
  mutable std::mutex lock_;
  std::vector<Screen> screens_;  // guarded by lock_
  SIZE size_{};                  // guarded by lock_
};

}  // namespace

std::unique_ptr<Display> create_headless_display() {
  std::string wanted = settings::get("SCREENS");
  if (wanted.empty()) return std::make_unique<HeadlessDisplay>(std::vector<Screen>{{{0, 0, 1024, 768}, {0, 0, 1024, 768}}});
  auto screens = parse_screens(wanted);
  if (!screens) {
    std::fprintf(stderr, "norv: NORV_SCREENS=\"%s\" is not a list of screen sizes such as 1280x768,1280x768\n",
                 wanted.c_str());
    std::abort();
  }
  return std::make_unique<HeadlessDisplay>(std::move(*screens));
}

}  // namespace norv::platform::display
