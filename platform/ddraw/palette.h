// DirectDraw palettes: 256 entries, updated whole or in part.
#pragma once

#include <array>
#include <atomic>
#include <mutex>

#include "win/ddraw.h"

namespace norv::ddraw {

// Must be created with new, since the last Release() deletes it.
class Palette final : public IDirectDrawPalette {
 public:
  // Null `entries` leaves every colour black; otherwise 256 entries are read, whatever `caps`
  // says.
  explicit Palette(DWORD caps, const PALETTEENTRY* entries);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCaps(LPDWORD caps) override;
  HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) override;
  HRESULT Initialize(IDirectDraw* ddraw, DWORD flags, LPPALETTEENTRY entries) override;
  HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) override;

  // The colours now, as 0x00RRGGBB.
  std::array<std::uint32_t, 256> colours() const;

 private:
  // Starts at one, the creator's own reference, to be given up with Release().
  std::atomic<ULONG> references_{1};
  DWORD caps_;
  // Guards entries_; mutable so that the const colours() can take it.
  mutable std::mutex lock_;
  std::array<PALETTEENTRY, 256> entries_{};
};

}  // namespace norv::ddraw
