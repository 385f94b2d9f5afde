/*
 * Holds one set of reduction switches and fixed palettes for the whole process, reached through
 * the free functions in dither_settings or through a COM object that forwards to them. The
 * switches and the loaded flag are atomics, while the palette block is touched under
 * palette_lock(). Setting either switch to 1 loads the built-in palettes when nothing has been
 * loaded yet. Readers take a copy of the whole block through Palettes().
 */
#include "pixvert/core/reduction/dither_settings.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "foundation/nearest_colour.h"

namespace pixvert {
namespace {

// Written by SetDitherMode, while g_ditherSwitch is written by SetPaletteMode: follow the calls
// here, not the method names.
std::atomic<LONG> g_fixedPaletteSwitch{0};
std::atomic<LONG> g_ditherSwitch{0};
// Mirrors FixedPalettes::loaded so that it can be tested without the lock; it is set after the
// entries are in place.
std::atomic<bool> g_loaded{false};

std::mutex& palette_lock() {
  static std::mutex lock;
  return lock;
}
// Guarded by palette_lock().
FixedPalettes& palettes() {
  static FixedPalettes state;
  return state;
}

std::array<PixvertPaletteEntry, 256> make_built_in() {
  std::array<PixvertPaletteEntry, 256> table{};
  const auto& lookup = norv::foundation::FixedPalette();
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = {lookup[i].red, lookup[i].green, lookup[i].blue, 0};
  // The only entry that differs from the nearest-colour lookup's palette.
  table[9] = {166, 202, 240, 0};
  return table;
}

constexpr std::array<PixvertPaletteEntry, 16> kBuiltIn16{{
    {0, 0, 0, 0}, {0, 0, 128, 0}, {0, 128, 0, 0}, {0, 128, 128, 0},
    {128, 0, 0, 0}, {128, 0, 128, 0}, {128, 128, 0, 0}, {128, 128, 128, 0},
    {192, 192, 192, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {0, 255, 255, 0},
    {255, 0, 0, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
}};

}  // namespace

namespace dither_settings {

const std::array<PixvertPaletteEntry, 256>& BuiltInPalette() {
  static const std::array<PixvertPaletteEntry, 256> table = make_built_in();
  return table;
}

const std::array<PixvertPaletteEntry, 16>& BuiltInPalette16() { return kBuiltIn16; }

void SetDitherMode(LONG mode) {
  g_fixedPaletteSwitch.store(mode);
  // Mode 1 also turns the other switch on, but no other value turns it off: SetDitherMode(1) then
  // SetDitherMode(0) leaves GetPaletteMode() at 1.
  if (mode == 1) SetPaletteMode(1);
}

LONG GetDitherMode() { return g_fixedPaletteSwitch.load(); }

void SetPaletteMode(LONG mode) {
  g_ditherSwitch.store(mode);
  // Entries given to SetPalette earlier survive, because the built-in set is loaded only when the
  // flag is still clear.
  if (mode == 1 && !g_loaded.load()) ResetPalette();
}

LONG GetPaletteMode() { return g_ditherSwitch.load(); }

HRESULT SetPalette(const PixvertPaletteEntry* entries, LONG count) {
  // Bounds the copy below to the 256-entry array.
  if (count < 0 || count > 256 || (entries == nullptr && count > 0)) return E_INVALIDARG;
  std::lock_guard guard(palette_lock());
  FixedPalettes& state = palettes();
  std::copy_n(entries, count, state.entries.begin());
  state.loaded = true;
  state.custom = true;
  g_loaded.store(true);
  return S_OK;
}

void ResetPalette() {
  // std::mutex is not recursive, so a caller must not already hold the lock; SetPaletteMode calls
  // this without it.
  std::lock_guard guard(palette_lock());
  FixedPalettes& state = palettes();
  state.entries = BuiltInPalette();
  state.small = kBuiltIn16;
  state.size = 256;
  state.loaded = true;
  state.custom = false;
  g_loaded.store(true);
}

bool PaletteLoaded() { return g_loaded.load(); }

FixedPalettes Palettes() {
  std::lock_guard guard(palette_lock());
  // The returned copy is made before the guard is released.
  return palettes();
}

}  // namespace dither_settings

ComUtilsObject* DitherSettings::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) DitherSettings(outer, result);
}

HRESULT DitherSettings::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertDither) return ComUtilsGetInterface(static_cast<IPixvertDither*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT DitherSettings::SetDitherMode(LONG mode) {
  dither_settings::SetDitherMode(mode);
  return S_OK;
}

HRESULT DitherSettings::GetDitherMode(LONG* mode) {
  if (mode == nullptr) return E_INVALIDARG;
  *mode = dither_settings::GetDitherMode();
  return S_OK;
}

HRESULT DitherSettings::SetPaletteMode(LONG mode) {
  dither_settings::SetPaletteMode(mode);
  return S_OK;
}

HRESULT DitherSettings::GetPaletteMode(LONG* mode) {
  if (mode == nullptr) return E_INVALIDARG;
  *mode = dither_settings::GetPaletteMode();
  return S_OK;
}

HRESULT DitherSettings::SetPalette(const PixvertPaletteEntry* entries, LONG count) {
  return dither_settings::SetPalette(entries, count);
}

HRESULT DitherSettings::ResetPalette() {
  dither_settings::ResetPalette();
  return S_OK;
}

}  // namespace pixvert
