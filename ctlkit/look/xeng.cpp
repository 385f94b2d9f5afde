// The texture engine: texture settings from the configuration file, and the cache of the four
// texture tiles.
#include "ctlkit/xeng.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "ctlkit/fractal_field.h"
#include "ctlkit/look_config.h"

namespace ctlkit {
namespace {

// The position is the texture index, shared with kNames, g_settings and g_cache, so all four must
// keep one order.
constexpr const char* kPrefixes[kTextureCount] = {"main", "edge", "workspace", "popup"};
constexpr const char* kNames[kTextureCount] = {"main frame window's title bar", "sub windows title bar and edges",
                                               "workspace backdrop", "popup window texture"};

constexpr TextureSettings kWarmDefault{128, 128, 1.5, RGB(207, 158, 96), RGB(212, 163, 101), RGB(217, 168, 106), false};
constexpr TextureSettings kPopupDefault{256, 256, 1.0, RGB(140, 140, 140), RGB(140, 140, 140), RGB(140, 140, 140), false};

std::mutex g_lock;  // settings and cache
std::array<TextureSettings, kTextureCount> g_settings{kWarmDefault, kWarmDefault, kWarmDefault, kPopupDefault};
std::array<std::unique_ptr<Dib>, kTextureCount> g_cache;

}  // namespace

TextureSettings GetTextureSettings(int index) {
  std::lock_guard lock(g_lock);
  // Returns a copy, so the caller can read it without the lock. The index is not checked here and
  // must be in range.
  return g_settings[static_cast<std::size_t>(index)];
}

// Changes the settings only: a tile already in the cache keeps its old look until ClassInit clears
// it.
bool ApplyTextureKey(std::string_view key, std::string_view value) {
  // atof and atoi need a terminated string, which a string_view does not promise.
  const std::string text(value);
  for (int i = 0; i < kTextureCount; ++i) {
    const std::string prefix = std::string(kPrefixes[i]) + ".";
    // The key must be longer than its prefix: "popup.tile.width" leaves "tile.width", while
    // "popup." alone matches nothing.
    if (key.size() <= prefix.size() || !KeysEqual(key.substr(0, prefix.size()), prefix)) continue;
    const std::string_view field = key.substr(prefix.size());
    std::lock_guard lock(g_lock);
    TextureSettings& s = g_settings[static_cast<std::size_t>(i)];
    if (KeysEqual(field, "fractal.graininess")) {
      s.graininess = std::atof(text.c_str());
    } else if (KeysEqual(field, "fractal.topcolor")) {
      s.top = ParseLookColour(text.c_str());
    } else if (KeysEqual(field, "fractal.midcolor")) {
      s.middle = ParseLookColour(text.c_str());
    } else if (KeysEqual(field, "fractal.botcolor")) {
      s.bottom = ParseLookColour(text.c_str());
    } else if (KeysEqual(field, "tile.width")) {
      // Text that is not a number gives 0, and no range is checked here; GetTexture handles a size
      // that yields no picture.
      s.width = std::atoi(text.c_str());
    } else if (KeysEqual(field, "tile.height")) {
      s.height = std::atoi(text.c_str());
    } else if (KeysEqual(field, "fractal.islit")) {
      s.lit = std::atoi(text.c_str()) != 0;
    } else {
      return false;
    }
    return true;
  }
  return false;
}

NorvXEng::NorvXEng(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {}

ComUtilsObject* NorvXEng::CreateObject(IUnknown* outer, HRESULT* hr) { return new (std::nothrow) NorvXEng(outer, hr); }

void NorvXEng::ClassInit(BOOL init, const CLSID*) {
  if (init) {
    std::string text;
    if (ReadWholeFile("..\\Config\\XEng.CFG", &text)) {
      VisitConfigLines(text, [](std::string_view key, std::string_view value) { ApplyTextureKey(key, value); });
    }
  }
  // Taken only after the file is read, since ApplyTextureKey locks the same non-recursive mutex
  // for each key. The cache is emptied at both start and end, so tiles made after a start use the
  // settings just read.
  std::lock_guard lock(g_lock);
  for (auto& picture : g_cache) picture.reset();
}

HRESULT NorvXEng::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvXEng) return ComUtilsGetInterface(static_cast<INorvXEng*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT NorvXEng::IsTextureIndex(LONG index) { return index >= 0 && index < kTextureCount ? S_OK : E_FAIL; }

HRESULT NorvXEng::GetTextureName(LONG index, char* buffer, LONG size) {
  if (buffer == nullptr || size <= 0) return E_INVALIDARG;
  // Emptied before the index test, so a bad index leaves an empty string rather than old contents.
  buffer[0] = '\0';
  if (IsTextureIndex(index) != S_OK) return E_FAIL;
  // One byte is held back for the terminator, and longer names are cut: size 5 gives "main" for
  // index 0.
  const std::size_t length = std::min(std::strlen(kNames[index]), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, kNames[index], length);
  buffer[length] = '\0';
  return S_OK;
}

// Makes a tile on first request and hands out the same one afterwards. The cache keeps ownership,
// so callers must not free what they get or use it after ClassInit has cleared the cache.
HRESULT NorvXEng::GetTexture(LONG index, BITMAPINFO** info, BYTE** bits) {
  if (IsTextureIndex(index) != S_OK) return E_FAIL;
  if (info == nullptr || bits == nullptr) return E_INVALIDARG;
  // Copied before the guard below, because GetTextureSettings takes g_lock itself and would
  // deadlock inside it.
  const TextureSettings s = GetTextureSettings(index);
  std::lock_guard lock(g_lock);
  std::unique_ptr<Dib>& picture = g_cache[static_cast<std::size_t>(index)];
  // A failed attempt leaves the slot null, so the next call tries again with the settings of that
  // moment.
  if (picture == nullptr) {
    FractalField field(s.width, s.height, s.graininess);
    picture = s.lit ? field.MakeLitTexture(s.top, s.middle, s.bottom) : field.MakeTexture(s.top, s.middle, s.bottom);
  }
  // A tile size the file gives that no picture can have leaves no texture to hand out.
  if (picture == nullptr) return E_FAIL;
  *info = picture->GetInfo();
  *bits = picture->GetBits();
  return S_OK;
}

}  // namespace ctlkit
