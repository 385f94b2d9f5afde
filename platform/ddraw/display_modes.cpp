/*
 * Holds the display mode shared by the whole process, lists the modes on offer and works out when
 * vertical blanks fall. The lists are built afresh from the settings and the screen at each call;
 * set_mode picks from them and stores its choice, with the time the blanks count from, in one
 * locked state. No timer runs: each blank is computed from that origin, the rate and the clock.
 * Mode changes are posted to windows after the lock is released. The remaining functions translate
 * between depths and DirectDraw pixel formats.
 */
#include "ddraw/display_modes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string>

#include "norv/clock.h"
#include "norv/settings.h"
#include "norv/vertical_blank.h"
#include "display/display.h"
#include "gdi/screen.h"
#include "win/user.h"

namespace norv::ddraw {
namespace {

constexpr DWORD kDepths[] = {8, 15, 16, 24, 32};

// mode means something only while switched is true; otherwise the desktop's mode is worked out on
// demand. Hold lock for every access to the other fields.
struct DisplayState {
  std::mutex lock;
  bool switched = false;
  DisplayMode mode;
  std::int64_t vblank_origin_ns = 0;
  bool desktop_announced = true;  // the top-level windows last heard of the desktop's own mode
};

DisplayState& state() {
  static DisplayState display;
  return display;
}

// Tells every top-level window the screen's new depth and size, as a mode switch does.
void announce(DWORD depth, DWORD width, DWORD height) {
  PostMessageA(HWND_BROADCAST, WM_DISPLAYCHANGE, WPARAM(depth), MAKELPARAM(width, height));
}

// Sends the depth GDI reports for the screen, not the fixed 32 of desktop_mode.
void announce_desktop() {
  DisplayMode desktop = desktop_mode();
  announce(DWORD(gdi::screen_bits_per_pixel()), desktop.width, desktop.height);
}

}  // namespace

namespace {

// A setting's comma list of numbers, each kept once and only when `accepted`; the rest is skipped.
template <typename Accepted>
std::vector<DWORD> number_list(const std::string& text, Accepted accepted) {
  std::vector<DWORD> numbers;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    DWORD number = 0;
    auto [ptr, error] = std::from_chars(text.data() + start, text.data() + end, number);
    // The whole item must be a number, without spaces before it: "60,75x,60, 85" yields just 60,
    // as 75x has a tail, the second 60 is a repeat and the last item starts with a space.
    if (error == std::errc() && ptr == text.data() + end && accepted(number) &&
        std::find(numbers.begin(), numbers.end(), number) == numbers.end())
      numbers.push_back(number);
    start = end + 1;
  }
  return numbers;
}

}  // namespace

std::vector<DWORD> refresh_rates() {
  // The order of the setting is kept because the first rate is the default. The list is never
  // empty, which callers using front() rely on.
  std::vector<DWORD> rates =
      number_list(settings::get("REFRESH_RATES"), [](DWORD rate) { return rate >= 1 && rate <= 1000; });
  if (rates.empty()) {
    // The real screen's rate where there is one; the virtual desktop runs at 60 Hz.
    const int screen = platform::display::current().refresh_rate();
    rates.push_back(screen >= 1 && screen <= 1000 ? DWORD(screen) : 60);
  }
  return rates;
}

std::vector<DWORD> offered_depths() {
  std::vector<DWORD> depths = number_list(settings::get("DISPLAY_DEPTHS"), [](DWORD depth) {
    return std::find(std::begin(kDepths), std::end(kDepths), depth) != std::end(kDepths);
  });
  if (depths.empty()) depths.assign(std::begin(kDepths), std::end(kDepths));
  // Sorted, unlike the rates, so the order written in the setting has no effect.
  std::sort(depths.begin(), depths.end());
  return depths;
}

DisplayMode desktop_mode() {
  DisplayMode mode;
  mode.width = DWORD(std::max(1, GetSystemMetrics(SM_CXSCREEN)));
  mode.height = DWORD(std::max(1, GetSystemMetrics(SM_CYSCREEN)));
  mode.depth = 32;
  mode.refresh = refresh_rates().front();
  return mode;
}

std::vector<DisplayMode> offered_modes() {
  std::vector<std::pair<DWORD, DWORD>> sizes = {{640, 480}};
  DisplayMode desktop = desktop_mode();
  // A desktop that is itself 640x480 would otherwise have each of its modes listed twice.
  if (desktop.width != 640 || desktop.height != 480) sizes.emplace_back(desktop.width, desktop.height);
  std::vector<DisplayMode> modes;
  for (auto [width, height] : sizes)
    for (DWORD depth : offered_depths())
      for (DWORD rate : refresh_rates()) modes.push_back({width, height, depth, rate});
  return modes;
}

DisplayMode current_mode() {
  DisplayState& display = state();
  std::lock_guard guard(display.lock);
  return display.switched ? display.mode : desktop_mode();
}

HRESULT set_mode(DWORD width, DWORD height, DWORD depth, DWORD refresh) {
  std::vector<DisplayMode> modes = offered_modes();
  // A depth asks for that mode; bits per pixel that no mode has as its depth (16 on a display
  // whose high colour is 15-bit) ask for the mode stored in that many bits, as a card answers.
  auto offered = [&](auto same_depth) {
    // Takes the first fit, so with refresh 0 the result is the first rate in the setting's order.
    return std::find_if(modes.begin(), modes.end(), [&](const DisplayMode& m) {
      return m.width == width && m.height == height && same_depth(m) && (refresh == 0 || m.refresh == refresh);
    });
  };
  auto match = offered([&](const DisplayMode& m) { return m.depth == depth; });
  // With depths 8 and 15 on offer, a request for 16 finds no such depth and gets the 15-bit mode,
  // stored in 16 bits. Where 16 is offered too, the exact pass above has already won.
  if (match == modes.end()) match = offered([&](const DisplayMode& m) { return storage_bits(m.depth) == depth; });
  if (match == modes.end()) return DDERR_INVALIDMODE;
  DisplayMode before = current_mode();
  // A change of refresh rate alone restarts the blanks but is not announced.
  bool changed = before.width != match->width || before.height != match->height || before.depth != match->depth;
  {
    DisplayState& display = state();
    std::lock_guard guard(display.lock);
    display.switched = true;
    display.mode = *match;
    display.vblank_origin_ns = clock::now_ns();
    if (changed) display.desktop_announced = false;
  }
  if (changed) announce(storage_bits(match->depth), match->width, match->height);
  return DD_OK;
}

void restore_mode() {
  bool was_switched = false;
  {
    DisplayState& display = state();
    std::lock_guard guard(display.lock);
    was_switched = display.switched;
    display.switched = false;
    display.vblank_origin_ns = clock::now_ns();
    // Marked before the message goes out below, so that play_mode_changed does not announce the
    // desktop a second time.
    if (was_switched) display.desktop_announced = true;
  }
  if (was_switched) announce_desktop();
}

void play_mode_changed(bool begins) {
  bool tell = false;
  {
    DisplayState& display = state();
    std::lock_guard guard(display.lock);
    // Beginning clears the flag; leaving announces only if it is still clear. If restore_mode put
    // the desktop back in between, it has set the flag and nothing more is sent.
    tell = !begins && !display.desktop_announced;
    display.desktop_announced = !begins;
  }
  if (tell) announce_desktop();
}

namespace {

// The blank grid of the current mode: blank n falls at origin + n/rate seconds, computed from n
// so that no rounding accumulates.
struct BlankGrid {
  std::int64_t origin = 0;
  DWORD rate = 60;

  // At 60 Hz blanks 1, 2 and 3 fall 16,666,666, 33,333,333 and 50,000,000 ns after the origin:
  // each is rounded down by itself.
  std::int64_t at(std::int64_t n) const { return origin + n * 1'000'000'000 / std::int64_t(rate); }
  // The first blank that falls after `now`.
  std::int64_t first_after(std::int64_t now) const {
    std::int64_t since = now - origin;
    // At 60 Hz and 16,666,666 ns after the origin the division gives 0, so next is 1; but blank 1
    // falls at just that time, and the loop below moves on to 2.
    std::int64_t next = since < 0 ? 1 : since * std::int64_t(rate) / 1'000'000'000 + 1;
    // Blank times are rounded down, so the blank just reached can still look ahead of `now`.
    while (at(next) <= now) ++next;
    return next;
  }
};

BlankGrid current_grid() {
  DisplayState& display = state();
  std::lock_guard guard(display.lock);
  return {display.vblank_origin_ns, display.switched ? display.mode.refresh : refresh_rates().front()};
}

}  // namespace

std::int64_t next_vertical_blank() {
  const BlankGrid grid = current_grid();
  return grid.at(grid.first_after(clock::now_ns()));
}

VerticalBlankCount latest_vertical_blank() {
  const BlankGrid grid = current_grid();
  // The blank before the next one is the latest to have come; until the first, that is number 0 at
  // the origin. Counting starts again whenever set_mode or restore_mode moves the origin.
  const std::int64_t latest = grid.first_after(clock::now_ns()) - 1;
  return {std::uint64_t(std::max<std::int64_t>(latest, 0)), grid.at(std::max<std::int64_t>(latest, 0))};
}

std::int64_t wait_for_vertical_blank() {
  // Fixed before sleeping, so the result is the blank's computed time, not the moment of waking,
  // and a mode switch meanwhile does not move it.
  std::int64_t deadline = next_vertical_blank();
  clock::sleep_until_ns(deadline);
  return deadline;
}

DWORD storage_bits(DWORD depth) { return depth == 15 ? 16 : depth; }

DDPIXELFORMAT pixel_format_of(DWORD depth) {
  DDPIXELFORMAT format{};
  format.dwSize = sizeof(DDPIXELFORMAT);
  format.dwFlags = DDPF_RGB;
  format.dwRGBBitCount = storage_bits(depth);
  switch (depth) {
    case 8:
      format.dwFlags |= DDPF_PALETTEINDEXED8;
      break;
    case 15:
      format.dwRBitMask = 0x7C00;
      format.dwGBitMask = 0x03E0;
      format.dwBBitMask = 0x001F;
      break;
    case 16:
      format.dwRBitMask = 0xF800;
      format.dwGBitMask = 0x07E0;
      format.dwBBitMask = 0x001F;
      break;
    // 24 and 32 bits share these masks and differ only in dwRGBBitCount.
    default:
      format.dwRBitMask = 0xFF0000;
      format.dwGBitMask = 0x00FF00;
      format.dwBBitMask = 0x0000FF;
      break;
  }
  return format;
}

DWORD depth_of(const DDPIXELFORMAT& format) {
  for (DWORD depth : kDepths) {
    DDPIXELFORMAT known = pixel_format_of(depth);
    // Every compared field must be equal, so a format with an extra flag, such as alpha, counts as
    // unknown.
    if (format.dwFlags == known.dwFlags && format.dwRGBBitCount == known.dwRGBBitCount &&
        format.dwRBitMask == known.dwRBitMask && format.dwGBitMask == known.dwGBitMask &&
        format.dwBBitMask == known.dwBBitMask)
      return depth;
  }
  return 0;
}

void describe_mode(const DisplayMode& mode, DDSURFACEDESC* desc, bool with_refresh) {
  std::memset(desc, 0, sizeof(DDSURFACEDESC));
  desc->dwSize = sizeof(DDSURFACEDESC);
  desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | (with_refresh ? DDSD_REFRESHRATE : 0);
  desc->dwWidth = mode.width;
  desc->dwHeight = mode.height;
  // Rows are padded to a multiple of four bytes: 641 pixels at 24 bits take 1923 bytes, giving a
  // pitch of 1924.
  desc->lPitch = LONG((mode.width * (storage_bits(mode.depth) / 8) + 3) & ~3u);
  desc->dwRefreshRate = with_refresh ? mode.refresh : 0;
  desc->ddpfPixelFormat = pixel_format_of(mode.depth);
}

}  // namespace norv::ddraw
