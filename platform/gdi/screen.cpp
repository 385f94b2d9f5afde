#include "gdi/screen.h"

#include <atomic>
#include <mutex>
#include <string>

#include "gdi/objects.h"
#include "norv/settings.h"

namespace norv::gdi {
namespace {

// The twenty colours every palette device reserves: ten at the bottom, ten at the top.
constexpr PALETTEENTRY kStatic[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

std::atomic<int> g_screen_width{1024};
std::atomic<int> g_screen_height{768};

RGBQUAD quad(const PALETTEENTRY& e) { return RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0}; }

std::mutex& palette_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

int screen_bits_per_pixel() {
  static const int depth = [] {
    std::string value = settings::get("SCREEN_DEPTH", "32");
    int bits = std::atoi(value.c_str());
    return (bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) ? bits : 32;
  }();
  return depth;
}

const PixelFormat& screen_format() {
  static const PixelFormat format = [] {
    switch (screen_bits_per_pixel()) {
      case 4: {
        // The sixteen colours of a VGA screen: the palette's eight dark static colours and its
        // eight bright ones.
        PixelFormat f;
        f.bits_per_pixel = 4;
        f.colours = std::make_shared<ColourTable>();
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 19}) f.colours->entries.push_back(quad(kStatic[i]));
        return f;
      }
      case 8: {
        PixelFormat f;
        f.bits_per_pixel = 8;
        f.colours = system_palette();
        return f;
      }
      case 16:
        return PixelFormat::rgb565();
      default:
        return PixelFormat::rgb(screen_bits_per_pixel());
    }
  }();
  return format;
}

SIZE screen_size() { return SIZE{g_screen_width.load(), g_screen_height.load()}; }

void set_screen_size(int width, int height) {
  g_screen_width = width;
  g_screen_height = height;
}

const PALETTEENTRY* static_colours() { return kStatic; }

std::shared_ptr<ColourTable> system_palette() {
  static const std::shared_ptr<ColourTable> table = [] {
    auto t = std::make_shared<ColourTable>();
    t->entries.assign(256, RGBQUAD{0, 0, 0, 0});
    for (int i = 0; i < 10; ++i) {
      t->entries[i] = quad(kStatic[i]);
      t->entries[246 + i] = quad(kStatic[10 + i]);
    }
    return t;
  }();
  return table;
}

UINT realize_palette(const Palette& palette, bool background) {
  auto table = system_palette();
  std::lock_guard guard(palette_lock());
  // Which system entries the foreground palette owns; a background palette only fills the
  // entries nobody has claimed since the last foreground realisation.
  static std::vector<bool> claimed(256, false);
  if (!background) claimed.assign(256, false);
  UINT changed = 0;
  std::size_t next_free = 10;
  for (const PALETTEENTRY& e : palette.entries) {
    RGBQUAD q = quad(e);
    if (e.peFlags & PC_EXPLICIT) continue;  // refers to a hardware index, takes no entry
    bool exact = false;
    if (!(e.peFlags & PC_NOCOLLAPSE)) {
      for (std::size_t i = 0; i < 256 && !exact; ++i) {
        const RGBQUAD& s = table->entries[i];
        bool usable = i < 10 || i >= 246 || claimed[i];
        exact = usable && s.rgbRed == q.rgbRed && s.rgbGreen == q.rgbGreen && s.rgbBlue == q.rgbBlue;
      }
    }
    if (exact) continue;
    while (next_free < 246 && claimed[next_free]) ++next_free;
    if (next_free >= 246) break;  // no room: the rest map to their nearest colours
    RGBQUAD& slot = table->entries[next_free];
    if (slot.rgbRed != q.rgbRed || slot.rgbGreen != q.rgbGreen || slot.rgbBlue != q.rgbBlue) {
      ++changed;
    }
    slot = q;
    claimed[next_free] = true;
  }
  return changed;
}

}  // namespace norv::gdi
