// The process-wide reduction settings and fixed palettes, and the object that reads and
// writes them. The settings are shared by every picture and thread: the switches are atomic
// and the palettes are copied under a lock, so conversions running while a client changes
// them read either the old or the new values, never a mixture.
#pragma once

#include <array>
#include <cstdint>

#include "pixvert/core/com_support.h"
#include "pixvert/dither.h"

namespace pixvert {

// The fixed palettes as they stood at one moment.
struct FixedPalettes {
  std::array<PixvertPaletteEntry, 256> entries{};
  std::array<PixvertPaletteEntry, 16> small{};
  std::uint16_t size = 256;
  bool loaded = false;
  // Some entries came from SetPalette: the lookup built for the built-in palette does not
  // fit them, so pixels are matched by searching the entries themselves.
  bool custom = false;
};

namespace dither_settings {

// The fixed-palette switch (SetDitherMode) and the dither switch (SetPaletteMode).
void SetDitherMode(LONG mode);
LONG GetDitherMode();
void SetPaletteMode(LONG mode);
LONG GetPaletteMode();
// E_INVALIDARG for null entries with a positive count, a negative count or more than 256.
HRESULT SetPalette(const PixvertPaletteEntry* entries, LONG count);
void ResetPalette();
bool PaletteLoaded();
FixedPalettes Palettes();

// The built-in palettes that ResetPalette loads.
const std::array<PixvertPaletteEntry, 256>& BuiltInPalette();
const std::array<PixvertPaletteEntry, 16>& BuiltInPalette16();

}  // namespace dither_settings

// The dither switch, for the library's own code.
inline LONG GetPaletteModeGlobal() { return dither_settings::GetPaletteMode(); }

class DitherSettings final : public ComUtilsObject, public IPixvertDither {
 public:
  DitherSettings(IUnknown* outer, HRESULT* result) : ComUtilsObject(outer, result) {}
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT SetDitherMode(LONG mode) override;
  HRESULT GetDitherMode(LONG* mode) override;
  HRESULT SetPaletteMode(LONG mode) override;
  HRESULT GetPaletteMode(LONG* mode) override;
  HRESULT SetPalette(const PixvertPaletteEntry* entries, LONG count) override;
  HRESULT ResetPalette() override;
};

}  // namespace pixvert
